#include "ProgressMeter.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t MiB = 1024 * 1024;

TEST(ProgressTextTest, ShowsTheRateAndTheTimeLeftOnceTheTotalIsKnown)
{
    TProgressFigures Figures;
    Figures.FilesDone = 120;
    Figures.BytesDone = 300 * MiB;
    Figures.Seconds = 2;
    EXPECT_EQ(ProgressText(Figures), "120 files, 300.0 MiB, 150.0 MiB/s");

    Figures.FilesTotal = 2000;
    Figures.BytesTotal = 3000 * MiB;
    EXPECT_EQ(ProgressText(Figures), "120/2000 files, 300.0 MiB/2.9 GiB, 150.0 MiB/s, 0:18 left");

    Figures.BytesTotal = 300 * MiB + 150 * MiB * 3725;
    EXPECT_EQ(ProgressText(Figures), "120/2000 files, 300.0 MiB/545.9 GiB, 150.0 MiB/s, 1:02:05 left");
}

TEST(ProgressTextTest, LeavesOutTheRateBeforeAnyByteIsDone)
{
    TProgressFigures Figures;
    Figures.FilesDone = 3;
    Figures.FilesTotal = 5;
    Figures.BytesTotal = 512;
    Figures.Seconds = 1;
    EXPECT_EQ(ProgressText(Figures), "3/5 files, 0 B/512 B");
}

} // namespace

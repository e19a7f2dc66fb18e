// Writes the application icon scaled to each given size as SIZExSIZE/apps/veriloom.png
// below the output folder, the layout of the hicolor icon theme.
//
// Usage: IconSizes ICON OUTFOLDER SIZE...
#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ICON OUTFOLDER SIZE...\n", argv[0]);
        return 2;
    }
    const QImage Icon(QString::fromLocal8Bit(argv[1]));
    if (Icon.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    for (int Index = 3; Index < argc; ++Index) {
        const int Size = std::atoi(argv[Index]);
        const QString Folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(Size);
        const QImage Scaled = Icon.scaled(Size, Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (Size <= 0 || !QDir().mkpath(Folder) || !Scaled.save(Folder + QStringLiteral("/veriloom.png"))) {
            std::fprintf(stderr, "cannot write the %s pixel icon\n", argv[Index]);
            return 1;
        }
    }
    return 0;
}

// Multi-buffer MD5: independent messages advanced together, one per vector lane: 32
// lanes with AVX-512 (two vectors of 16), 16 with AVX2 (two vectors of 8), and one lane
// of the scalar MD5 compression otherwise.
// Every lane starts, is fed and finishes its own message; the padding goes through the
// lanes too, so a freed lane can take the next message while long ones go on.
//
// The processor is asked once which kinds it runs, and no kernel it lacks is ever run:
// a kind asked for falls back to the widest supported one below it. The environment
// variable VERILOOM_MD5_LANES=scalar|avx2|avx512, read once, caps the default kind.
#pragma once

#include <cstdint>
#include <string>

enum class TLaneKind : uint8_t { Scalar, Avx2, Avx512 };

inline constexpr unsigned MD5MaxLanes = 32;

// Word W (A, B, C, D) of lane L is State[W][L], so that one word of all lanes is one vector.
struct TMD5Lanes {
    alignas(64) uint32_t State[4][MD5MaxLanes];
};

// The widest kind this build and processor support that is not wider than Wanted.
TLaneKind MD5SupportedLaneKind(TLaneKind Wanted);

// Reads a value of VERILOOM_MD5_LANES into Cap: null (unset) caps nothing, and
// "scalar", "avx2" or "avx512" cap at that kind. False, with Cap left alone, otherwise.
bool MD5LaneCapFromSetting(const char* Setting, TLaneKind& Cap);
// The kind hashers use unless told otherwise: the widest supported one, capped by
// VERILOOM_MD5_LANES as read on first use. A setting that names no kind caps nothing.
TLaneKind MD5DefaultLaneKind();
// VERILOOM_MD5_LANES as read on first use when it names no kind, for a program to
// report; null when it is unset or valid.
const char* MD5InvalidLaneSetting();
// From now on MD5DefaultLaneKind gives MD5SupportedLaneKind(Wanted), for a program that
// picks the kind itself.
void MD5SetDefaultLaneKind(TLaneKind Wanted);
// Lanes advanced together by a kind: 32, 16 or 1.
unsigned MD5LaneCount(TLaneKind Kind);
// "scalar", "avx2" or "avx512".
const char* MD5LaneKindName(TLaneKind Kind);

void MD5LaneInit(TMD5Lanes& Lanes, unsigned Lane);

// Compresses Blocks consecutive 64-byte blocks from Data[L] into lane L, for each lane L
// whose bit is set in Mask; the other lanes and their Data are left alone. Kind runs as
// MD5SupportedLaneKind(Kind), and lanes beyond its count as scalar ones.
void MD5LanesCompress(TLaneKind Kind, TMD5Lanes& Lanes, const uint8_t* const Data[MD5MaxLanes], uint64_t Blocks,
                      uint32_t Mask);

// Writes MD5's padding and bit length at End, just after the last byte of a message of
// MessageSize bytes, and returns how many bytes it wrote (9 to 72): the message then
// fills a whole number of blocks.
unsigned MD5AppendPadding(uint8_t* End, uint64_t MessageSize);

// Replaces Digest with the lane's digest text (32 lowercase hexadecimal digits).
void MD5LaneDigest(const TMD5Lanes& Lanes, unsigned Lane, std::string& Digest);

// The MD family of message digests: MD2 (RFC 1319), MD4 (RFC 1320), MD5 (RFC 1321).
// Each hasher is a plain value: start it with its Init, feed it with its Update, and
// its Final gives the digest, 32 lowercase hexadecimal digits. Nothing allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What MD4 and MD5 keep alike between updates.
struct TMDBlocks {
    uint32_t State[4];  // chaining values A, B, C, D
    uint64_t Length;    // bytes absorbed, modulo 2^64
    uint8_t Buffer[64]; // the current, incomplete block
};

struct TMD4Hasher {
    TMDBlocks Blocks;
};

struct TMD5Hasher {
    TMDBlocks Blocks;
};

struct TMD2Hasher {
    uint8_t X[48]; // digest state, current block, work area (16 bytes each)
    uint8_t Checksum[16];
    uint8_t Count; // bytes of the current block absorbed, 0 to 15
    uint8_t Last;  // the checksum chaining byte (L in RFC 1319)
};

void MD4Init(TMD4Hasher& Hasher);
void MD4Update(TMD4Hasher& Hasher, const void* Data, size_t Count);
void MD5Init(TMD5Hasher& Hasher);
void MD5Update(TMD5Hasher& Hasher, const void* Data, size_t Count);
void MD2Init(TMD2Hasher& Hasher);
void MD2Update(TMD2Hasher& Hasher, const void* Data, size_t Count);

// Each Final replaces Digest with the digest text; the hasher is spent afterwards
// until its Init starts it again.
void MD4Final(TMD4Hasher& Hasher, std::string& Digest);
void MD5Final(TMD5Hasher& Hasher, std::string& Digest);
void MD2Final(TMD2Hasher& Hasher, std::string& Digest);

// Folds one 64-byte block into MD5's chaining values: the step the lanes share.
void MD5Compress(uint32_t (&State)[4], const uint8_t* Block);

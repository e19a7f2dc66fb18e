// The MD family of message digests: MD2 (RFC 1319), MD4 (RFC 1320), MD5 (RFC 1321).
// The routines never allocate; their digests are 32 lowercase hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>

// Working state of MD4 and MD5.
struct TMDContext {
    uint32_t State[4];    // chaining values A, B, C, D
    uint32_t BitCount[2]; // message bits absorbed, modulo 2^64, low word first
    uint8_t Buffer[64];   // the current, incomplete block
};

// Folds one 64-byte block into Context.State.
typedef void (*TMDTransform)(TMDContext& Context, const uint8_t* Block);

void MD4Transform(TMDContext& Context, const uint8_t* Block);
void MD5Transform(TMDContext& Context, const uint8_t* Block);

// MD4 and MD5 share initialisation, buffering and padding; Transform picks the algorithm.
void MDInit(TMDContext& Context);
void MDUpdate(TMDContext& Context, const void* Data, uint32_t Count, TMDTransform Transform);
// Replaces Digest with the digest text and clears the context.
void MDFinal(TMDContext& Context, TMDTransform Transform, std::string& Digest);

// Working state of MD2.
struct TMD2Context {
    uint8_t X[48];        // digest state, current block, work area (16 bytes each)
    uint8_t Checksum[16];
    uint8_t Count;        // bytes of the current block absorbed, 0 to 15
    uint8_t Last;         // the checksum chaining byte (L in RFC 1319)
};

void MD2Init(TMD2Context& Context);
void MD2AddByte(TMD2Context& Context, uint8_t Byte);
void MD2Update(TMD2Context& Context, const void* Data, uint32_t Count);
// Appends the digest text to Digest; the context is spent afterwards.
void MD2Final(TMD2Context& Context, std::string& Digest);

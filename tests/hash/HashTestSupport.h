// Helpers shared by the hash library's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Hashes Message through HashInit, HashUpdate and HashFinal: a first piece of
// FirstPiece bytes, then pieces of PieceSize bytes (the rest at once for 0).
std::string DigestOf(int32_t HashType, std::string_view Message, size_t FirstPiece = 0,
                     size_t PieceSize = 0);

std::string Repeat(std::string_view Text, size_t Times);

// Bytes that differ from block to block, so a block read twice or skipped shows.
std::string Pattern(size_t Size);

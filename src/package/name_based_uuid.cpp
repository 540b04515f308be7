/*
 * Turns a name into a UUID by hashing the namespace's 16 bytes followed by the name and keeping
 * the first 16 of the digest's 20 bytes. name_based_uuid builds the message, sha1_of pads it and
 * passes it block by block to sha1_block, which adds each block into one five-word state. The
 * blocks must go in order, as each starts from the state the one before it left. Nothing is kept
 * between calls.
 */
#include "name_based_uuid.h"

namespace cubecases {
namespace {

// `bits` must be 1 to 31: 0 would shift a 32-bit word by 32, which is undefined.
std::uint32_t rotated_left(std::uint32_t word, int bits) {
  return (word << bits) | (word >> (32 - bits));
}

// One 64-byte block of the message into the state `h`.
void sha1_block(const std::uint8_t* block, std::array<std::uint32_t, 5>& h) {
  std::array<std::uint32_t, 80> w{};
  for (int at = 0; at < 16; ++at) {
    w[at] = std::uint32_t{block[4 * at]} << 24 | std::uint32_t{block[4 * at + 1]} << 16 |
            std::uint32_t{block[4 * at + 2]} << 8 | std::uint32_t{block[4 * at + 3]};
  }
  for (int at = 16; at < 80; ++at) {
    w[at] = rotated_left(w[at - 3] ^ w[at - 8] ^ w[at - 14] ^ w[at - 16], 1);
  }
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int at = 0; at < 80; ++at) {
    std::uint32_t f = 0, k = 0;
    if (at < 20) {
      f = (b & c) | (~b & d), k = 0x5a827999;
    } else if (at < 40) {
      f = b ^ c ^ d, k = 0x6ed9eba1;
    } else if (at < 60) {
      f = (b & c) | (b & d) | (c & d), k = 0x8f1bbcdc;
    } else {
      f = b ^ c ^ d, k = 0xca62c1d6;
    }
    const std::uint32_t next = rotated_left(a, 5) + f + e + k + w[at];
    e = d, d = c, c = rotated_left(b, 30), b = a, a = next;
  }
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
}

}  // namespace

std::array<std::uint8_t, 20> sha1_of(std::string_view bytes) {
  std::array<std::uint32_t, 5> h = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  std::string message(bytes);
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  // The padding is 0x80, zeros up to 56 modulo 64, and the length in bits as eight big-endian
  // bytes, so that whole blocks result. A 3-byte message gets 52 zeros and the length 24, 64 bytes
  // in all.
  message += '\x80';
  while (message.size() % 64 != 56) message += '\0';
  for (int shift = 56; shift >= 0; shift -= 8) message += static_cast<char>((bits >> shift) & 0xff);
  for (std::size_t at = 0; at < message.size(); at += 64) {
    sha1_block(reinterpret_cast<const std::uint8_t*>(message.data() + at), h);
  }
  std::array<std::uint8_t, 20> digest{};
  for (std::size_t at = 0; at < 20; ++at) {
    digest[at] = static_cast<std::uint8_t>(h[at / 4] >> (24 - 8 * (at % 4)));
  }
  return digest;
}

std::string name_based_uuid(std::string_view name) {
  static constexpr std::uint8_t kUrlNamespace[16] = {0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad,
                                                     0x11, 0xd1, 0x80, 0xb4, 0x00, 0xc0,
                                                     0x4f, 0xd4, 0x30, 0xc8};
  std::string bytes(reinterpret_cast<const char*>(kUrlNamespace), sizeof kUrlNamespace);
  bytes += name;
  std::array<std::uint8_t, 20> digest = sha1_of(bytes);
  // Set before the hex is written: the 13th digit becomes 5, the 17th one of 8, 9, a and b.
  digest[6] = static_cast<std::uint8_t>((digest[6] & 0x0f) | 0x50);  // version 5
  digest[8] = static_cast<std::uint8_t>((digest[8] & 0x3f) | 0x80);  // the RFC's variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string written;
  for (std::size_t at = 0; at < 16; ++at) {
    if (at == 4 || at == 6 || at == 8 || at == 10) written += '-';
    written += kHex[digest[at] >> 4];
    written += kHex[digest[at] & 0x0f];
  }
  return written;
}

}  // namespace cubecases

// A name-based UUID (RFC 9562, version 5: SHA-1 of a namespace and a
// name), so that the same name gives the same UUID on every run and
// every machine: a 2025-09 package's uuid is the one of its problem's
// name and seed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cubecases {

// The SHA-1 digest of `bytes` (FIPS 180-4).
std::array<std::uint8_t, 20> sha1_of(std::string_view bytes);

// The version 5 UUID of `name` in the URL namespace
// (6ba7b811-9dad-11d1-80b4-00c04fd430c8), written in lower case with its
// four dashes: "xxxxxxxx-xxxx-5xxx-yxxx-xxxxxxxxxxxx".
std::string name_based_uuid(std::string_view name);

}  // namespace cubecases

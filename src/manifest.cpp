/*
 * Turns a manifest into JSON text and back. Writing puts the case entries between a head and a
 * tail, so entries formatted earlier can be joined to the frame without being parsed again.
 * Reading loads the whole file within a size limit, parses it, and checks the members it uses for
 * presence, type and range before storing them. The first fault throws a failure that starts with
 * the source name, so a caller never gets a half-filled manifest.
 */
#include "manifest.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "cubecases_types.h"

namespace cubecases {
namespace {

using json = nlohmann::ordered_json;

// The format of the manifest; a reader refuses a format it does not know.
constexpr int kFormat = 1;

// Never returns, so callers go on to use the value they have just checked without an else branch.
[[noreturn]] void fail(const std::string& source, const std::string& why) {
  throw failure(source + ": " + why);
}

// The member `key` of `object`, which must be present and of `type`.
const json& member(const json& object, const char* key, json::value_t type, const char* what,
                   const std::string& source, const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end()) fail(source, where + "\"" + key + "\" is missing");
  // The parser stores a non-negative whole number such as 5 as number_unsigned, so comparing
  // type() with number_integer would refuse it. is_number_integer() accepts both signed and
  // unsigned forms, but not 5.0.
  const bool matches = type == json::value_t::number_integer
                           ? found->is_number_integer()
                           : found->type() == type;
  if (!matches) fail(source, where + "\"" + key + "\" must be " + what);
  return *found;
}

std::int64_t integer_member(const json& object, const char* key, std::int64_t low,
                            std::int64_t high, const std::string& source,
                            const std::string& where) {
  const json& value =
      member(object, key, json::value_t::number_integer, "a whole number", source, where);
  // A number above the range of int64 is out of every range asked for.
  const bool fits = !value.is_number_unsigned() ||
                    value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high);
  // Converted directly, 18446744073709551615 would become -1, which is within the range of "m".
  // When the value does not fit, high only fills the variable and the !fits test below rejects it.
  const std::int64_t number = fits ? value.get<std::int64_t>() : high;
  if (!fits || number < low || number > high) {
    fail(source, where + "\"" + key + "\" must be between " + std::to_string(low) + " and " +
                     std::to_string(high));
  }
  return number;
}

std::string string_member(const json& object, const char* key, const std::string& source,
                          const std::string& where) {
  return member(object, key, json::value_t::string, "a string", source, where).get<std::string>();
}

}  // namespace

// The ordered JSON type keeps the members in the order written here. The result has no comma or
// newline at its end; whoever joins the entries adds them.
std::string manifest_case_text(const manifest_case& entry) {
  const json object = {{"number", entry.number},
                       {"n", entry.n},
                       {"m", entry.m},
                       {"input", entry.files.input},
                       {"answer_file", entry.files.answer},
                       {"answer", entry.answer}};
  // Indented as an element of "cases", two levels down.
  const std::string dumped = object.dump(2);
  std::string text = "    ";
  // Eight lines with four spaces each need 32 extra bytes, so 64 avoids a second allocation.
  text.reserve(dumped.size() + 64);
  for (char c : dumped) {
    text += c;
    if (c == '\n') text += "    ";
  }
  return text;
}

// Head, entries and tail, concatenated, make the whole document. With no cases to list, the head
// is already complete and the tail is empty.
manifest_frame manifest_frame_of(const manifest& header, bool lists_cases) {
  const json document = {
      {"tool", "cubecases"},
      {"version", header.version},
      {"format", kFormat},
      {"seed", header.seed},
      {"layout", layout_name(header.kind)},
      {"case_count", header.case_count},
      {"cases", json::array()},
  };
  // The document ends in "[]\n}" (the empty list of cases); the cases go
  // between the brackets, each on lines of its own.
  std::string text = document.dump(2);
  if (!lists_cases) return {text + "\n", ""};
  // Cuts three characters, so the text ends in the opening bracket of "cases". The tail puts the
  // closing bracket back, starting with a newline because the last entry has none.
  text.resize(text.size() - std::string_view("]\n}").size());
  return {text + "\n", "\n  ]\n}\n"};
}

// listed_cases must already be separated by a comma and a newline, as the overload below does it.
std::string manifest_text(const manifest& header, std::string_view listed_cases) {
  const manifest_frame frame = manifest_frame_of(header, !listed_cases.empty());
  return frame.head + std::string(listed_cases) + frame.tail;
}

std::string manifest_text(const manifest& contents) {
  std::string listed;
  for (const manifest_case& entry : contents.cases) {
    if (!listed.empty()) listed += ",\n";
    listed += manifest_case_text(entry);
  }
  return manifest_text(contents, listed);
}

manifest parse_manifest(std::string_view text, const std::string& source) {
  // With exceptions off, a syntax error gives a discarded value, which becomes a failure like the
  // other faults.
  const json document = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) fail(source, "not a valid JSON document");
  if (!document.is_object()) fail(source, "not a cubecases manifest: expected a JSON object");
  const std::string top;
  if (string_member(document, "tool", source, top) != "cubecases") {
    fail(source, "not a cubecases manifest: \"tool\" must be \"cubecases\"");
  }
  const std::int64_t format =
      integer_member(document, "format", 0, std::numeric_limits<int>::max(), source, top);
  // Checked before the remaining members, so a manifest in another format is reported as such and
  // not as lacking some member.
  if (format != kFormat) {
    fail(source, "manifest format " + std::to_string(format) + " is not supported (this version reads format " +
                     std::to_string(kFormat) + ")");
  }
  manifest result;
  result.version = string_member(document, "version", source, top);
  result.seed = static_cast<std::uint32_t>(
      integer_member(document, "seed", 0, std::numeric_limits<std::uint32_t>::max(), source, top));
  const std::string layout_text = string_member(document, "layout", source, top);
  const std::optional<layout> kind = layout_named(layout_text);
  if (!kind) {
    fail(source, "unknown layout \"" + layout_text + "\" (known layouts: " + known_layout_names() + ")");
  }
  result.kind = *kind;
  result.case_count = static_cast<int>(
      integer_member(document, "case_count", 1, std::numeric_limits<int>::max(), source, top));
  const json& cases = member(document, "cases", json::value_t::array, "an array", source, top);
  // The file names depend on both the layout and the number of cases, so these are read before the
  // entries.
  const case_naming naming(result.kind, result.case_count);
  for (std::size_t at = 0; at < cases.size(); ++at) {
    const std::string where = "case " + std::to_string(at + 1) + " of \"cases\": ";
    const json& entry = cases[at];
    if (!entry.is_object()) fail(source, where + "must be an object");
    manifest_case read;
    read.number = static_cast<int>(integer_member(entry, "number", 1, result.case_count, source, where));
    // Entries must run 1, 2, 3 without gaps, repeats or reordering. Together with the range above,
    // this also refuses a third entry when case_count is 2.
    if (read.number != static_cast<int>(at) + 1) {
      fail(source, where + "\"number\" must be " + std::to_string(at + 1));
    }
    read.n = static_cast<int>(integer_member(entry, "n", kMinCubes, kMaxCubes, source, where));
    read.m = static_cast<int>(integer_member(entry, "m", std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max(), source, where));
    read.files.input = string_member(entry, "input", source, where);
    read.files.answer = string_member(entry, "answer_file", source, where);
    // The names follow from the layout; a manifest that names other files
    // would send a check or a regeneration elsewhere.
    const case_file_names expected = naming.names_of(read.number);
    if (read.files.input != expected.input || read.files.answer != expected.answer) {
      fail(source, where + "the file names must be \"" + expected.input + "\" and \"" +
                       expected.answer + "\" in the " + layout_name(result.kind) + " layout");
    }
    // An answer is a remainder modulo kModulus, so kModulus itself is already out of range.
    read.answer = static_cast<int>(integer_member(entry, "answer", 0, kModulus - 1, source, where));
    result.cases.push_back(std::move(read));
  }
  return result;
}

// Reads until a read succeeds with zero bytes, which marks the end of the file.
manifest read_manifest_file(file_system& files, const std::string& path) {
  os_file file = 0;
  const os_result opened = files.open_for_reading(path, /*regular_only=*/true, file);
  if (!opened.ok()) fail(path, opened.reason());
  std::string text;
  os_result result;
  char buffer[65536];
  for (;;) {
    std::size_t got = 0;
    result = files.read(file, buffer, sizeof buffer, got);
    if (!result.ok() || got == 0) break;
    // Tested before appending, so text never grows past the limit; a file of exactly
    // kMaxManifestBytes is still accepted.
    if (text.size() + got > kMaxManifestBytes) {
      (void)files.close(file);
      fail(path, "larger than " + std::to_string(kMaxManifestBytes >> 20) +
                     " MB, too large for a manifest");
    }
    text.append(buffer, got);
  }
  // The file is closed even after a failed read. A read error takes precedence, and the result of
  // closing counts only when reading succeeded.
  const os_result closed = files.close(file);
  if (result.ok()) result = closed;
  if (!result.ok()) fail(path, result.reason());
  return parse_manifest(text, path);
}

}  // namespace cubecases

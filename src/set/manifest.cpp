#include "manifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <tuple>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include "cube.h"
#include "failure.h"
#include "problem_rules.h"
#include "token_reader.h"

namespace cubecases {
namespace {

using json = nlohmann::ordered_json;

// The format of the manifest; a reader refuses a format it does not know.
constexpr int kFormat = 1;

[[noreturn]] void fail(const std::string& source, const std::string& why) {
  throw failure(source + ": " + why);
}

// A member of an object as the reader met it: only what the checks need.
struct member_value {
  enum class kind { missing, signed_integer, unsigned_integer, string, other };
  kind found = kind::missing;
  std::int64_t signed_value = 0;
  std::uint64_t unsigned_value = 0;
  std::string text;  // of a string; its capacity is kept from case to case
};

// The checks of one member, in the words of the manifest's messages;
// `where` is "" at the top or "case 3 of \"cases\": ".
std::int64_t integer_member(const member_value& value, const char* key, std::int64_t low,
                            std::int64_t high, const std::string& source,
                            const std::string& where) {
  using kind = member_value::kind;
  if (value.found == kind::missing) fail(source, where + "\"" + key + "\" is missing");
  if (value.found != kind::signed_integer && value.found != kind::unsigned_integer) {
    fail(source, where + "\"" + key + "\" must be a whole number");
  }
  // A number above the range of int64 is out of every range asked for.
  const bool fits = value.found == kind::signed_integer
                        ? value.signed_value >= low && value.signed_value <= high
                        : value.unsigned_value <= static_cast<std::uint64_t>(high) &&
                              static_cast<std::int64_t>(value.unsigned_value) >= low;
  if (!fits) {
    fail(source, where + "\"" + key + "\" must be between " + std::to_string(low) + " and " +
                     std::to_string(high));
  }
  return value.found == kind::signed_integer ? value.signed_value
                                             : static_cast<std::int64_t>(value.unsigned_value);
}

const std::string& string_member(const member_value& value, const char* key,
                                 const std::string& source, const std::string& where) {
  if (value.found == member_value::kind::missing)
    fail(source, where + "\"" + key + "\" is missing");
  if (value.found != member_value::kind::string) {
    fail(source, where + "\"" + key + "\" must be a string");
  }
  return value.text;
}

// What the header of a manifest needs to check its cases: the naming its
// layout and case count give, once both are known and valid.
struct case_frame {
  set_layout layout = kDefaultLayout;
  int case_count = 0;
  case_naming naming{kDefaultLayout, 1};
  // A problem's groups: the number of its last case and its name, in order.
  std::vector<std::pair<int, std::string>> group_ends;
};

case_frame frame_of(const manifest& header) {
  case_frame frame;
  frame.layout = header.layout;
  frame.case_count = header.case_count;
  frame.naming = naming_of(header);
  int last = 0;
  for (const case_group& group : header.groups) {
    last += group.case_count;
    frame.group_ends.emplace_back(last, group.name);
  }
  return frame;
}

// The name of the group of case `number` in `frame`, "" without groups.
const std::string& group_of_case(const case_frame& frame, int number) {
  static const std::string none;
  const auto found = std::lower_bound(frame.group_ends.begin(), frame.group_ends.end(), number,
                                      [](const std::pair<int, std::string>& end, int wanted) {
                                        return end.first < wanted;
                                      });
  return found == frame.group_ends.end() ? none : found->second;
}

// A group's folder: one or more parts of lower-case letters, digits, '_'
// and '-' (not first) between '/', so that a manifest cannot send a run
// outside its set.
bool is_folder_name(const std::string& directory) {
  std::size_t part = 0;
  for (std::size_t at = 0; at <= directory.size(); ++at) {
    const char c = at < directory.size() ? directory[at] : '/';
    if (c == '/') {
      if (at == part) return false;
      part = at + 1;
    } else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 ((c == '_' || c == '-') && at > part))) {
      return false;
    }
  }
  return true;
}

// An integer member of a captured JSON object, in [low, high].
std::int64_t captured_integer(const json& object, const char* key, std::int64_t low,
                              std::int64_t high, const std::string& source,
                              const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end()) fail(source, where + "\"" + key + "\" is missing");
  if (!found->is_number_integer()) fail(source, where + "\"" + key + "\" must be a whole number");
  const bool fits = found->is_number_unsigned()
                        ? found->get<std::uint64_t>() <= static_cast<std::uint64_t>(high)
                        : found->get<std::int64_t>() >= low && found->get<std::int64_t>() <= high;
  if (!fits || (found->is_number_unsigned() && low > 0 &&
                found->get<std::uint64_t>() < static_cast<std::uint64_t>(low))) {
    fail(source, where + "\"" + key + "\" must be between " + std::to_string(low) + " and " +
                     std::to_string(high));
  }
  return found->get<std::int64_t>();
}

const std::string& captured_string(const json& object, const char* key, const std::string& source,
                                   const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end()) fail(source, where + "\"" + key + "\" is missing");
  if (!found->is_string()) fail(source, where + "\"" + key + "\" must be a string");
  return found->get_ref<const std::string&>();
}

// A group's inclusive bounds, [low, high].
std::pair<int, int> captured_range(const json& object, const char* key, const std::string& source,
                                   const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end()) fail(source, where + "\"" + key + "\" is missing");
  const bool pair = found->is_array() && found->size() == 2 && (*found)[0].is_number_integer() &&
                    (*found)[1].is_number_integer();
  const auto in_int = [](const json& value) {
    return !value.is_number_unsigned()
               ? value.get<std::int64_t>() >= INT_MIN && value.get<std::int64_t>() <= INT_MAX
               : value.get<std::uint64_t>() <= INT_MAX;
  };
  if (!pair || !in_int((*found)[0]) || !in_int((*found)[1]) ||
      (*found)[0].get<std::int64_t>() > (*found)[1].get<std::int64_t>()) {
    fail(source, where + "\"" + key + "\" must be [low, high], two whole numbers, low <= high");
  }
  return {(*found)[0].get<int>(), (*found)[1].get<int>()};
}

// What the groups of a problem must be together: distinct names and
// folders, the samples first if anywhere, points that add up in an int.
void check_groups_together(const std::vector<case_group>& groups, const std::string& source,
                           const std::string& where) {
  std::int64_t points = 0;
  for (std::size_t at = 0; at < groups.size(); ++at) {
    const case_group& group = groups[at];
    points += group.points;
    const std::string in_group = where + "group " + std::to_string(at + 1) + ": ";
    if (group.name == "sample" && at != 0) fail(source, in_group + "\"sample\" must be the first");
    for (std::size_t before = 0; before < at; ++before) {
      if (groups[before].name == group.name) fail(source, in_group + "its name is taken");
      if (!group.directory.empty() && groups[before].directory == group.directory) {
        fail(source, in_group + "its directory is another group's");
      }
    }
  }
  if (points > INT_MAX) fail(source, where + "the groups' points add up to more than an int holds");
}

// The groups of a problem's manifest into `header`, checked.
void read_problem(const json& problem, manifest& header, const std::string& source) {
  const std::string where = "\"problem\": ";
  if (!problem.is_object()) fail(source, "\"problem\" must be an object");
  header.problem = captured_string(problem, "name", source, where);
  if (!is_problem_name(header.problem)) {
    fail(source, where + "\"name\" must be lower-case letters and digits");
  }
  header.title = captured_string(problem, "title", source, where);
  if (!is_one_line(header.title)) {
    fail(source, where + "\"title\" must hold no control character");
  }
  header.memory_limit_mb =
      static_cast<int>(captured_integer(problem, "memory_limit_mb", 1, INT_MAX, source, where));
  const auto limit = problem.find("time_limit_seconds");
  if (limit == problem.end() || !limit->is_number() || !(limit->get<double>() >= 0) ||
      limit->get<double>() > kMaxTimeLimitSeconds) {
    fail(source, where + "\"time_limit_seconds\" must be a number from 0 (not set) to 3600");
  }
  header.time_limit_seconds = limit->get<double>();
  const auto groups = problem.find("groups");
  if (groups == problem.end() || !groups->is_array() || groups->empty()) {
    fail(source, where + "\"groups\" must be an array of groups");
  }
  std::int64_t cases = 0;
  for (std::size_t at = 0; at < groups->size(); ++at) {
    const json& entry = (*groups)[at];
    const std::string in_group = where + "group " + std::to_string(at + 1) + ": ";
    if (!entry.is_object()) fail(source, in_group + "must be an object");
    case_group group;
    group.name = captured_string(entry, "name", source, in_group);
    if (!is_group_name(group.name)) {
      fail(source, in_group + "\"name\" must be lower-case letters, digits, '_' and '-'");
    }
    group.points =
        static_cast<int>(captured_integer(entry, "points", 0, INT_MAX, source, in_group));
    group.case_count =
        static_cast<int>(captured_integer(entry, "case_count", 1, INT_MAX, source, in_group));
    group.directory = captured_string(entry, "directory", source, in_group);
    const bool flat = !row_of(header.layout).in_folders;
    if (flat ? !group.directory.empty() : !is_folder_name(group.directory)) {
      fail(source, in_group + "\"directory\" must be " +
                       (flat ? std::string("\"\" in the ") + layout_name(header.layout) + " layout"
                             : "a relative folder of lower-case letters, digits, '_' and '-'"));
    }
    std::tie(group.n_min, group.n_max) = captured_range(entry, "n", source, in_group);
    std::tie(group.m_min, group.m_max) = captured_range(entry, "m", source, in_group);
    cases += group.case_count;
    header.groups.push_back(std::move(group));
  }
  check_groups_together(header.groups, source, where);
  if (cases != header.case_count) {
    fail(source, where + "the groups hold " + std::to_string(cases) +
                     " cases, \"case_count\" says " + std::to_string(header.case_count));
  }
}

static_assert(sizeof(listed_case) == 12, "a listed case keeps to 12 bytes");

// The members of the top-level object and of each case, by name.
enum top_member {
  kTool,
  kVersion,
  kFormatMember,
  kSeed,
  kLayout,
  kCaseCount,
  kCases,
  kProblem,
  kTopMembers
};
constexpr const char* kTopNames[kTopMembers] = {"tool",   "version",    "format", "seed",
                                                "layout", "case_count", "cases",  "problem"};
enum case_member { kNumber, kN, kM, kInput, kAnswerFile, kAnswer, kGroup, kCubes, kCaseMembers };
constexpr const char* kCaseNames[kCaseMembers] = {"number",      "n",      "m",     "input",
                                                  "answer_file", "answer", "group", "cubes"};

template <std::size_t size>
int member_index(const char* const (&names)[size], const std::string& key) {
  for (std::size_t at = 0; at < size; ++at) {
    if (key == names[at]) return static_cast<int>(at);
  }
  return -1;
}

// Takes a manifest's events from nlohmann/json's SAX parser, one object at
// a time: the members of the top level as they come, and each case checked
// and kept compactly when its object ends.  Nothing is kept of the text.
// Faults are noted, not thrown, so that the text is read to its end and a
// text that is not JSON at all is reported as that first.
class manifest_events {
 public:
  using json_sax = nlohmann::json_sax<json>;

  // `frame` is given on a second reading, when the cases came before the
  // members that name their files: the top level is then not read again.
  manifest_events(const std::string& source, std::optional<case_frame> frame)
      : source_(source), frame_(frame), second_reading_(frame.has_value()) {}

  bool null() { return capturing() ? capture(json()) : scalar(member_value::kind::other); }
  bool boolean(bool value) {
    return capturing() ? capture(json(value)) : scalar(member_value::kind::other);
  }
  bool number_integer(json::number_integer_t value) {
    if (capturing()) return capture(json(value));
    member_value* target = scalar_target();
    if (target != nullptr) {
      target->found = member_value::kind::signed_integer;
      target->signed_value = value;
    }
    return after_scalar();
  }
  bool number_unsigned(json::number_unsigned_t value) {
    if (capturing()) return capture(json(value));
    member_value* target = scalar_target();
    if (target != nullptr) {
      target->found = member_value::kind::unsigned_integer;
      target->unsigned_value = value;
    }
    return after_scalar();
  }
  bool number_float(json::number_float_t value, const std::string&) {
    return capturing() ? capture(json(value)) : scalar(member_value::kind::other);
  }
  bool string(std::string& value) {
    if (capturing()) return capture(json(value));
    member_value* target = scalar_target();
    if (target != nullptr) {
      target->found = member_value::kind::string;
      target->text.assign(value);
    }
    return after_scalar();
  }
  bool binary(json::binary_t&) { return scalar(member_value::kind::other); }

  bool key(std::string& name) {
    if (capturing()) {
      capture_key_ = name;
      return true;
    }
    if (skipping_ > 0) return true;
    if (depth_ == 1) top_key_ = member_index(kTopNames, name);
    if (depth_ == 3) case_key_ = member_index(kCaseNames, name);
    return true;
  }

  bool start_object(std::size_t) { return start_container(/*object=*/true); }
  bool start_array(std::size_t) { return start_container(/*object=*/false); }
  bool end_object() { return end_container(); }
  bool end_array() { return end_container(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    not_json_ = true;
    return false;
  }

  // After the whole text: throws the first fault, in the order in which
  // parse_manifest names them, or returns the manifest read.
  manifest_listing result() {
    if (not_json_) fail(source_, "not a valid JSON document");
    manifest_listing read;
    if (!second_reading_) read.header = checked_header();
    if (case_fault_) throw failure(*case_fault_);
    read.cases = std::move(cases_);
    return read;
  }

  // Whether the cases came before the members that name their files, and
  // must be read again with frame_of_header().
  bool needs_second_reading() const { return !second_reading_ && cases_unchecked_; }
  case_frame frame_of_header() { return frame_of(checked_header()); }

 private:
  // The header's checks, in parse_manifest's order.
  manifest checked_header() const {
    if (!top_is_object_) fail(source_, "not a cubecases manifest: expected a JSON object");
    const std::string top;
    if (string_member(top_[kTool], "tool", source_, top) != "cubecases") {
      fail(source_, "not a cubecases manifest: \"tool\" must be \"cubecases\"");
    }
    const std::int64_t format = integer_member(top_[kFormatMember], "format", 0,
                                               std::numeric_limits<int>::max(), source_, top);
    if (format != kFormat) {
      fail(source_, "manifest format " + std::to_string(format) +
                        " is not supported (this version reads format " + std::to_string(kFormat) +
                        ")");
    }
    manifest header;
    header.version = string_member(top_[kVersion], "version", source_, top);
    header.seed = static_cast<std::uint32_t>(integer_member(
        top_[kSeed], "seed", 0, std::numeric_limits<std::uint32_t>::max(), source_, top));
    const std::string& layout_text = string_member(top_[kLayout], "layout", source_, top);
    const std::optional<set_layout> layout = layout_named(layout_text);
    if (!layout) {
      fail(source_,
           "unknown layout \"" + layout_text + "\" (known layouts: " + known_layout_names() + ")");
    }
    header.layout = *layout;
    header.case_count = static_cast<int>(integer_member(
        top_[kCaseCount], "case_count", 1, std::numeric_limits<int>::max(), source_, top));
    if (top_[kCases].found == member_value::kind::missing) {
      fail(source_, "\"cases\" is missing");
    }
    if (!cases_are_array_) fail(source_, "\"cases\" must be an array");
    if (top_[kProblem].found != member_value::kind::missing) {
      if (!problem_) fail(source_, "\"problem\" must be an object");
      read_problem(*problem_, header, source_);
    }
    return header;
  }

  // The frame from the members read so far, when they are there and valid.
  std::optional<case_frame> frame_so_far() const {
    try {
      const member_value& layout = top_[kLayout];
      const member_value& count = top_[kCaseCount];
      if (layout.found != member_value::kind::string || !layout_named(layout.text))
        return std::nullopt;
      const std::int64_t case_count =
          integer_member(count, "case_count", 1, std::numeric_limits<int>::max(), source_, "");
      manifest header;
      header.layout = *layout_named(layout.text);
      header.case_count = static_cast<int>(case_count);
      if (problem_) read_problem(*problem_, header, source_);
      return frame_of(header);
    } catch (const failure&) {
      return std::nullopt;
    }
  }

  // Where a scalar value at this point goes, if anywhere.
  member_value* scalar_target() {
    if (skipping_ > 0) return nullptr;
    if (depth_ == 0) return nullptr;  // a top level that is no object
    if (depth_ == 1) return !second_reading_ && top_key_ >= 0 ? &top_[top_key_] : nullptr;
    if (depth_ == 2 && in_cases_) {
      case_not_object();
      return nullptr;
    }
    if (depth_ == 3 && in_cases_) return case_key_ >= 0 ? &case_[case_key_] : nullptr;
    return nullptr;
  }
  bool scalar(member_value::kind found) {
    member_value* target = scalar_target();
    if (target != nullptr) target->found = found;
    return after_scalar();
  }
  bool after_scalar() {
    if (depth_ == 1 && skipping_ == 0 && top_key_ == kCases && !second_reading_) {
      cases_are_array_ = false;
    }
    return true;
  }

  bool start_container(bool object) {
    if (capturing()) {
      capture(object ? json::object() : json::array());
      capture_stack_.push_back(&last_captured());
      ++depth_;
      return true;
    }
    if (depth_ == 1 && skipping_ == 0 && top_key_ == kProblem && object && !second_reading_) {
      begin_problem();
      ++depth_;
      return true;
    }
    if (skipping_ > 0) {
      ++skipping_;
      ++depth_;
      return true;
    }
    if (depth_ == 0) {
      top_is_object_ = object;
      if (!object) skipping_ = 1;
      ++depth_;
      return true;
    }
    if (depth_ == 1) {
      if (top_key_ == kCases && !object) {
        begin_cases();
      } else {
        if (top_key_ >= 0 && !second_reading_) {
          top_[top_key_].found = member_value::kind::other;
          if (top_key_ == kCases) cases_are_array_ = false;
        }
        skipping_ = 1;
      }
      ++depth_;
      return true;
    }
    if (depth_ == 2 && in_cases_) {
      if (object) {
        for (member_value& value : case_) value.found = member_value::kind::missing;
        case_key_ = -1;
      } else {
        case_not_object();
        skipping_ = 1;
      }
      ++depth_;
      return true;
    }
    // A member of a case that holds an object or an array.
    if (depth_ == 3 && in_cases_ && case_key_ >= 0)
      case_[case_key_].found = member_value::kind::other;
    skipping_ = 1;
    ++depth_;
    return true;
  }

  bool end_container() {
    --depth_;
    if (capturing()) {
      capture_stack_.pop_back();
      return true;
    }
    if (skipping_ > 0) {
      --skipping_;
      return true;
    }
    if (depth_ == 2 && in_cases_) end_case();
    if (depth_ == 1 && in_cases_) in_cases_ = false;
    return true;
  }

  // The "problem" member, an object small enough to hold whole.  Cases
  // read before it were named without its folders: they are read again.
  void begin_problem() {
    top_[kProblem].found = member_value::kind::other;
    problem_ = json::object();
    capture_stack_.assign(1, &*problem_);
    if (cases_seen_) {
      cases_unchecked_ = true;
      cases_.clear();
      case_fault_.reset();
    }
  }
  bool capturing() const { return !capture_stack_.empty(); }
  json& last_captured() {
    json& container = *capture_stack_.back();
    return container.is_array() ? container.back() : container[capture_key_];
  }
  bool capture(json value) {
    json& container = *capture_stack_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
    } else {
      container[capture_key_] = std::move(value);
    }
    return true;
  }

  void begin_cases() {
    cases_seen_ = true;
    if (!second_reading_) top_[kCases].found = member_value::kind::other;
    in_cases_ = true;
    cases_are_array_ = true;
    cases_.clear();
    case_fault_.reset();
    case_index_ = 0;
    cases_unchecked_ = false;
    if (!second_reading_) frame_ = frame_so_far();
    if (!frame_) {
      // Checked on a second reading, once the layout and the case count
      // are known (or found faulty, which is then the fault reported).
      cases_unchecked_ = top_[kLayout].found == member_value::kind::missing ||
                         top_[kCaseCount].found == member_value::kind::missing;
    }
  }

  bool checking_cases() const { return frame_.has_value() && !case_fault_; }

  std::string where_of_case() const {
    return "case " + std::to_string(case_index_ + 1) + " of \"cases\": ";
  }

  void case_not_object() {
    if (checking_cases()) case_fault_ = source_ + ": " + where_of_case() + "must be an object";
    ++case_index_;
  }

  // The checks of a case, in parse_manifest's order.
  void end_case() {
    if (checking_cases()) {
      try {
        cases_.push_back(checked_case());
      } catch (const failure& fault) {
        case_fault_ = fault.what();
      }
    }
    ++case_index_;
  }

  listed_case checked_case() {
    // The prefix of a message, made only for a fault.
    const auto in_case = [&] { return where_of_case(); };
    const int number = static_cast<int>(
        integer_member(case_[kNumber], "number", 1, frame_->case_count, source_, in_case()));
    if (number != case_index_ + 1) {
      fail(source_, in_case() + "\"number\" must be " + std::to_string(case_index_ + 1));
    }
    listed_case read;
    read.n = static_cast<std::int16_t>(
        integer_member(case_[kN], "n", kMinCubes, kMaxCubes, source_, in_case()));
    read.m = static_cast<std::int32_t>(
        integer_member(case_[kM], "m", std::numeric_limits<int>::min(),
                       std::numeric_limits<int>::max(), source_, in_case()));
    const std::string& input = string_member(case_[kInput], "input", source_, in_case());
    const std::string& answer =
        string_member(case_[kAnswerFile], "answer_file", source_, in_case());
    // The names follow from the layout; a manifest that names other files
    // would send a check or a regeneration elsewhere.
    const case_file_names expected = frame_->naming.names_of(number);
    if (input != expected.input || answer != expected.answer) {
      fail(source_, in_case() + "the file names must be \"" + expected.input + "\" and \"" +
                        expected.answer + "\" in the " + layout_name(frame_->layout) + " layout");
    }
    read.answer = static_cast<std::int32_t>(
        integer_member(case_[kAnswer], "answer", 0, kModulus - 1, source_, in_case()));
    if (!frame_->group_ends.empty()) {
      const std::string& group = group_of_case(*frame_, number);
      if (string_member(case_[kGroup], "group", source_, in_case()) != group) {
        fail(source_, in_case() + "\"group\" must be \"" + group + "\"");
      }
    }
    if (case_[kCubes].found != member_value::kind::missing) {
      const std::string& cubes = string_member(case_[kCubes], "cubes", source_, in_case());
      const std::optional<cube_kind> kind = cube_kind_named(cubes);
      if (!kind) {
        fail(source_, in_case() + "unknown \"cubes\" " + quote_for_message(cubes) +
                          " (known kinds: " + cube_kind_names() + ")");
      }
      read.cubes = *kind;
    }
    return read;
  }

  const std::string& source_;
  std::optional<case_frame> frame_;
  const bool second_reading_;
  bool not_json_ = false;
  int depth_ = 0;
  int skipping_ = 0;  // the depth within a value that is passed over
  bool top_is_object_ = false;
  member_value top_[kTopMembers];
  int top_key_ = -1;
  bool in_cases_ = false;
  bool cases_are_array_ = false;
  bool cases_unchecked_ = false;
  member_value case_[kCaseMembers];
  int case_key_ = -1;
  int case_index_ = 0;  // the place of the case being read, from 0
  std::deque<listed_case> cases_;
  std::optional<std::string> case_fault_;  // the first faulty case's message
  bool cases_seen_ = false;
  std::optional<json> problem_;       // the "problem" member, once read
  std::vector<json*> capture_stack_;  // the open containers of it being read
  std::string capture_key_;
};
}  // namespace

case_naming naming_of(const manifest& header) {
  if (header.groups.empty()) return case_naming(header.layout, header.case_count);
  std::vector<case_folder> folders;
  for (const case_group& group : header.groups) {
    folders.push_back({group.directory, group.case_count});
  }
  return case_naming(header.layout, std::move(folders));
}

int points_of(const std::vector<case_group>& groups) {
  int points = 0;
  for (const case_group& group : groups) points += group.points;
  return points;
}

std::string group_of(const manifest& header, int case_number) {
  int last = 0;
  for (const case_group& group : header.groups) {
    last += group.case_count;
    if (case_number <= last) return group.name;
  }
  return "";
}

std::string manifest_case_text(const manifest_case& entry) {
  json object = {{"number", entry.number},
                 {"n", entry.n},
                 {"m", entry.m},
                 {"input", entry.files.input},
                 {"answer_file", entry.files.answer},
                 {"answer", entry.answer}};
  if (!entry.group.empty()) object["group"] = entry.group;
  if (entry.cubes != cube_kind::random) object["cubes"] = cube_kind_name(entry.cubes);
  // Indented as an element of "cases", two levels down.
  const std::string dumped = object.dump(2);
  std::string text = "    ";
  text.reserve(dumped.size() + 64);
  for (char c : dumped) {
    text += c;
    if (c == '\n') text += "    ";
  }
  return text;
}

// A problem's "problem" member: its name, limits and groups.
json problem_member(const manifest& header) {
  json groups = json::array();
  for (const case_group& group : header.groups) {
    groups.push_back({{"name", group.name},
                      {"points", group.points},
                      {"case_count", group.case_count},
                      {"directory", group.directory},
                      {"n", {group.n_min, group.n_max}},
                      {"m", {group.m_min, group.m_max}}});
  }
  json limit = header.time_limit_seconds;
  if (header.time_limit_seconds ==
      static_cast<double>(static_cast<int>(header.time_limit_seconds))) {
    limit = static_cast<int>(header.time_limit_seconds);
  }
  return {{"name", header.problem},
          {"title", header.title},
          {"memory_limit_mb", header.memory_limit_mb},
          {"time_limit_seconds", limit},
          {"groups", std::move(groups)}};
}

manifest_frame manifest_frame_of(const manifest& header, bool lists_cases) {
  json document = {
      {"tool", "cubecases"},
      {"version", header.version},
      {"format", kFormat},
      {"seed", header.seed},
      {"layout", layout_name(header.layout)},
      {"case_count", header.case_count},
  };
  if (!header.groups.empty()) document["problem"] = problem_member(header);
  document["cases"] = json::array();
  // The document ends in "[]\n}" (the empty list of cases); the cases go
  // between the brackets, each on lines of its own.
  std::string text = document.dump(2);
  if (!lists_cases) return {text + "\n", ""};
  text.resize(text.size() - std::string_view("]\n}").size());
  return {text + "\n", "\n  ]\n}\n"};
}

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

namespace {

// The bytes of a manifest file, read through file_system in chunks, as an
// input iterator for the SAX parser.  Reading stops at an error, which the
// source then reports.
class manifest_file_bytes {
 public:
  manifest_file_bytes(file_system& files, const std::string& path) : files_(files), path_(path) {
    const os_result opened = files_.open_for_reading(path, /*regular_only=*/true, file_);
    if (!opened.ok()) fail(path, opened.reason());
    refill();
  }
  ~manifest_file_bytes() {
    // Nothing was written: a failing close loses nothing.
    (void)files_.close(file_);
  }
  manifest_file_bytes(const manifest_file_bytes&) = delete;
  manifest_file_bytes& operator=(const manifest_file_bytes&) = delete;

  bool at_end() const { return at_ == held_; }
  char current() const { return buffer_[at_]; }
  void advance() {
    if (++at_ == held_) refill();
  }

  // Throws what stopped the reading early, if anything did.
  void check_read() const {
    if (!error_.empty()) fail(path_, error_);
  }

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    iterator() = default;
    explicit iterator(manifest_file_bytes* bytes) : bytes_(bytes) {}
    char operator*() const { return bytes_->current(); }
    iterator& operator++() {
      bytes_->advance();
      return *this;
    }
    // Only ever compared with the end, which every iterator at the end equals.
    bool operator==(const iterator& other) const { return ended() == other.ended(); }
    bool operator!=(const iterator& other) const { return !(*this == other); }

   private:
    bool ended() const { return bytes_ == nullptr || bytes_->at_end(); }
    manifest_file_bytes* bytes_ = nullptr;
  };
  iterator begin() { return iterator(this); }
  iterator end() { return iterator(); }

 private:
  void refill() {
    at_ = 0;
    held_ = 0;
    if (!error_.empty()) return;
    std::size_t got = 0;
    const os_result read = files_.read(file_, buffer_, sizeof buffer_, got);
    if (!read.ok()) {
      error_ = read.reason();
      return;
    }
    held_ = got;
  }

  file_system& files_;
  const std::string& path_;
  os_file file_ = 0;
  char buffer_[65536];
  std::size_t at_ = 0;
  std::size_t held_ = 0;
  std::string error_;
};

// Reads a manifest by `read_text(events)`, which feeds its whole text to
// the parser each time it is called: once, or twice when the cases come
// before the members that name their files.
template <class Reading>
manifest_listing read_listing(const std::string& source, Reading&& read_text) {
  manifest_events first(source, std::nullopt);
  read_text(first);
  if (!first.needs_second_reading()) return first.result();
  const case_frame frame = first.frame_of_header();
  manifest_listing read = first.result();
  manifest_events second(source, frame);
  read_text(second);
  read.cases = std::move(second.result().cases);
  return read;
}

}  // namespace

manifest_listing parse_manifest_listing(std::string_view text, const std::string& source) {
  return read_listing(source, [&](manifest_events& events) {
    (void)json::sax_parse(text.begin(), text.end(), &events);
  });
}

manifest_listing read_manifest_listing(file_system& files, const std::string& path) {
  return read_listing(path, [&](manifest_events& events) {
    manifest_file_bytes bytes(files, path);
    (void)json::sax_parse(bytes.begin(), bytes.end(), &events);
    bytes.check_read();
  });
}

namespace {

// The full form of a listing, with each case's number and file names.
manifest expanded(manifest_listing listing) {
  manifest result = std::move(listing.header);
  const case_frame frame = frame_of(result);
  const case_naming& naming = frame.naming;
  result.cases.reserve(listing.cases.size());
  int number = 0;
  for (const listed_case& entry : listing.cases) {
    manifest_case full;
    full.number = ++number;
    full.group = group_of_case(frame, number);
    full.n = entry.n;
    full.m = entry.m;
    full.files = naming.names_of(number);
    full.answer = entry.answer;
    full.cubes = entry.cubes;
    result.cases.push_back(std::move(full));
  }
  return result;
}

}  // namespace

manifest parse_manifest(std::string_view text, const std::string& source) {
  return expanded(parse_manifest_listing(text, source));
}

manifest read_manifest_file(file_system& files, const std::string& path) {
  return expanded(read_manifest_listing(files, path));
}

}  // namespace cubecases

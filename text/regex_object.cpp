#include "text/regex_object.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/codepage.h"
#include "text/pcre2_handles.h"
#include "text/text_between.h"
#include "text/text_ops.h"

namespace vx {
namespace {

// Limits that keep a worker from hanging on a pattern that backtracks without
// end. A run that hits one of them counts as a failed run.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 10'000'000;
constexpr std::uint32_t kHeapLimitKib = 256 * 1024;
// The limits above hold for one search; a global run makes one search per
// match, so the whole run also has a time budget.
constexpr auto kRunBudget = std::chrono::seconds(3);
// The JIT keeps its backtracking frames on a stack. A group repeated over a
// whole page needs far more than the 32 KiB that a search starts with.
constexpr std::size_t kJitStackStart = 64 * 1024;
constexpr std::size_t kJitStackMax = 16 * 1024 * 1024;
// Compiling for the JIT costs more than the interpreter spends on a short
// text (a page's first 1024 bytes, searched for its charset on every fetch);
// it pays off only over longer texts such as a whole track table.
constexpr std::size_t kJitMinimumSubject = 8 * 1024;

PCRE2_SPTR16 units(const std::u16string& s) {
    return reinterpret_cast<PCRE2_SPTR16>(s.data());
}

bool is_ascii_letter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

unsigned char fold(unsigned char c) {
    return is_ascii_letter(c) ? (c | 0x20) : c;
}

}  // namespace

struct RegexObject::Engine {
    Text pattern;
    std::u16string subject;
    bool ignore_case = true;
    bool global = true;

    pcre2::Code code;
    pcre2::MatchContext match_context;
    // Made only when a search needs more than the JIT's first stack.
    mutable pcre2::JitStack jit_stack;

    // Per match: start and end of the whole match, then of each group, in
    // UTF-16 units; PCRE2_UNSET for a group that took no part.
    std::uint32_t group_count = 0;  // PCRE2 reports it as a 32-bit count
    std::size_t matches = 0;
    std::vector<PCRE2_SIZE> spans;

    // The searched text as it comes back out of UTF-16, and which of its
    // bytes start a character; made when a position is first asked.
    mutable std::optional<Text> searched;
    mutable std::vector<bool> char_starts;

    bool compile(bool multiline);
    bool grow_jit_stack() const;
    PCRE2_SIZE next_character(PCRE2_SIZE offset) const;
    template <typename OnMatch>
    bool for_each_match(OnMatch on_match) const;
    std::optional<std::u16string> replacement_for(pcre2_match_data* data,
                                                  const std::u16string& with) const;
    bool run();

    const PCRE2_SIZE* match(int match_no) const {
        if (match_no < 1 || static_cast<std::size_t>(match_no) > matches) {
            return nullptr;
        }
        return spans.data() + (static_cast<std::size_t>(match_no) - 1) * (group_count + 1) * 2;
    }

    Text slice(PCRE2_SIZE start, PCRE2_SIZE end) const {
        if (start == PCRE2_UNSET || end < start) {
            return {};
        }
        return Text(utf16_to_cp936(std::u16string_view(subject).substr(start, end - start)));
    }

    ByteOffset locate(PCRE2_SIZE first_index, std::string_view found) const;
};

bool RegexObject::Engine::compile(bool multiline) {
    const pcre2::CompileContext context(pcre2_compile_context_create(nullptr));
    if (!context) {
        return false;
    }
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

    // \w and the other classes stay ASCII (no PCRE2_UCP); the dot takes
    // everything but a line feed, so a carriage return is matched. With
    // Multiline, ^ matches after every line feed, a final one included.
    std::uint32_t options = PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C | PCRE2_ALT_BSUX;
    options |= multiline ? PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX : PCRE2_DOLLAR_ENDONLY;
    if (ignore_case) {
        options |= PCRE2_CASELESS;
    }
    const std::u16string wide = cp936_to_utf16(pattern.view());
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    code.reset(
        pcre2_compile(units(wide), wide.size(), options, &error, &error_offset, context.get()));
    if (!code) {
        return false;
    }
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &group_count);

    match_context.reset(pcre2_match_context_create(nullptr));
    if (!match_context) {
        return false;
    }
    pcre2_set_match_limit(match_context.get(), kMatchLimit);
    pcre2_set_depth_limit(match_context.get(), kDepthLimit);
    pcre2_set_heap_limit(match_context.get(), kHeapLimitKib);
    // Without the JIT the interpreter runs the same pattern, only slower.
    if (subject.size() >= kJitMinimumSubject) {
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    }
    return true;
}

// The JIT starts on 32 KiB of the machine stack; a search that needs more
// gets a stack of its own, once. Mapping that stack up front would cost more
// than a short search does.
bool RegexObject::Engine::grow_jit_stack() const {
    if (jit_stack) {
        return false;
    }
    jit_stack.reset(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
    if (!jit_stack) {
        return false;
    }
    pcre2_jit_stack_assign(match_context.get(), nullptr, jit_stack.get());
    return true;
}

// Where a global run resumes after an empty match at `offset`: one character
// on, a surrogate pair counting as one character.
PCRE2_SIZE RegexObject::Engine::next_character(PCRE2_SIZE offset) const {
    const bool pair = offset + 1 < subject.size() && subject[offset] >= 0xD800 &&
                      subject[offset] <= 0xDBFF && subject[offset + 1] >= 0xDC00 &&
                      subject[offset + 1] <= 0xDFFF;
    return offset + (pair ? 2 : 1);
}

// Every match left to right, or only the first unless global, handed to
// `on_match` with the engine's match data. Each search resumes where the last
// match ended; after an empty match it resumes one character on, without
// first trying the same place again for a longer match. False when a limit
// stopped the run.
template <typename OnMatch>
bool RegexObject::Engine::for_each_match(OnMatch on_match) const {
    const pcre2::MatchData data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!data) {
        return false;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    PCRE2_SIZE offset = 0;
    const auto deadline = std::chrono::steady_clock::now() + kRunBudget;
    while (offset <= subject.size()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        const int rc = pcre2_match(code.get(), units(subject), subject.size(), offset,
                                   PCRE2_NO_UTF_CHECK, data.get(), match_context.get());
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT && grow_jit_stack()) {
            continue;  // the same search again
        }
        if (rc == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (rc < 0 || ovector[0] > ovector[1]) {
            return false;  // a limit, or a match that \K turned backwards
        }
        if (!on_match(data.get())) {
            return false;
        }
        if (!global) {
            break;
        }
        // A match never ends before the place its search began, so the run
        // always moves on.
        offset = ovector[0] == ovector[1] || ovector[1] <= offset
                     ? next_character(std::max(ovector[1], offset))
                     : ovector[1];
    }
    return true;
}

// The replacement for the match in `data`, its group references filled in;
// nullopt when the engine refuses the replacement.
std::optional<std::u16string> RegexObject::Engine::replacement_for(
    pcre2_match_data* data, const std::u16string& with) const {
    constexpr std::uint32_t kOptions = PCRE2_SUBSTITUTE_MATCHED |
                                       PCRE2_SUBSTITUTE_REPLACEMENT_ONLY |
                                       PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_NO_UTF_CHECK;
    std::u16string out(with.size() + 64, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE length = out.size();
        const int rc = pcre2_substitute(code.get(), units(subject), subject.size(), 0, kOptions,
                                        data, match_context.get(), units(with), with.size(),
                                        reinterpret_cast<PCRE2_UCHAR16*>(out.data()), &length);
        if (rc >= 0) {
            out.resize(length);
            return out;
        }
        if (rc != PCRE2_ERROR_NOMEMORY) {
            break;
        }
        out.assign(length, u'\0');  // `length` now holds the size needed
    }
    return std::nullopt;
}

bool RegexObject::Engine::run() {
    const std::size_t pairs = group_count + 1;
    return for_each_match([&](pcre2_match_data* data) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        spans.insert(spans.end(), ovector, ovector + pairs * 2);
        ++matches;
        return true;
    });
}

// Finds `found` in the searched text from byte `first_index` on, by
// characters and folding ASCII letters when the run ignored case. The first
// index counts UTF-16 units, so it never lies after the text's own byte
// offset; when it falls on the second byte of a character the search begins
// at the next character.
ByteOffset RegexObject::Engine::locate(PCRE2_SIZE first_index, std::string_view found) const {
    if (!searched) {
        searched = Text(utf16_to_cp936(subject));
        const std::string_view t = searched->view();
        char_starts.assign(t.size() + 1, false);
        for (std::size_t i = 0; i < t.size(); i += character_length(t, i)) {
            char_starts[i] = true;
        }
        char_starts[t.size()] = true;
    }
    const std::string_view t = searched->view();
    std::size_t i = first_index;
    while (i < t.size() && !char_starts[i]) {
        ++i;
    }
    if (i > t.size()) {
        return kOffsetNotFound;
    }
    if (found.empty()) {
        // As with every search for an empty text: found at the first byte
        // whenever any byte lies at or after the start.
        return first_index < t.size() ? 0 : kOffsetNotFound;
    }
    for (; i + found.size() <= t.size(); i += character_length(t, i)) {
        std::size_t k = 0;
        while (k < found.size()) {
            const auto want = static_cast<unsigned char>(found[k]);
            const auto have = static_cast<unsigned char>(t[i + k]);
            if (want >= 0x80) {
                // A two-byte character compares exactly, second byte included.
                if (have != want || k + 1 >= found.size() || t[i + k + 1] != found[k + 1]) {
                    break;
                }
                k += 2;
            } else {
                if (ignore_case ? fold(have) != fold(want) : have != want) {
                    break;
                }
                k += 1;
            }
        }
        if (k >= found.size()) {
            return static_cast<ByteOffset>(i);
        }
    }
    return kOffsetNotFound;
}

RegexObject::RegexObject() = default;
RegexObject::~RegexObject() = default;

bool RegexObject::execute(std::string_view pattern, std::string_view text, bool case_sensitive,
                          bool multiline, bool global, bool quote_token) {
    // A fresh engine every run; nothing of the last run survives.
    engine_ = std::make_unique<Engine>();
    Engine& e = *engine_;
    e.ignore_case = !case_sensitive;
    e.global = global;
    e.pattern = quote_token ? replace_quote_tokens(pattern) : Text(pattern);
    e.subject = cp936_to_utf16(Text(text).view());
    if (!e.compile(multiline)) {
        e.code.reset();
        return false;
    }
    if (!e.run()) {
        // Nothing of a run that stopped at a limit is kept, and replace
        // does not start it again.
        e.matches = 0;
        e.spans.clear();
        e.code.reset();
        return false;
    }
    return true;
}

Text RegexObject::pattern_text() const {
    return engine_ ? engine_->pattern : Text();
}

Text RegexObject::replace(std::string_view replacement) const {
    if (!engine_ || !engine_->code) {
        return {};
    }
    const Engine& e = *engine_;
    const std::u16string with = cp936_to_utf16(Text(replacement).view());
    // The same matches as execute's run, each replaced on its own; PCRE2's
    // global substitution would step over empty matches by another rule.
    std::u16string out;
    PCRE2_SIZE copied = 0;  // how much of the subject `out` has passed
    const bool ran = e.for_each_match([&](pcre2_match_data* data) {
        std::optional<std::u16string> piece = e.replacement_for(data, with);
        if (!piece) {
            return false;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        const PCRE2_SIZE from = std::max(ovector[0], copied);
        out.append(e.subject, copied, from - copied);
        out += *piece;
        copied = std::max(ovector[1], copied);
        return true;
    });
    if (!ran) {
        return {};
    }
    out.append(e.subject, copied);
    return Text(utf16_to_cp936(out));
}

int RegexObject::match_count() const {
    return engine_ ? static_cast<int>(engine_->matches) : 0;
}

Text RegexObject::match_text(int match_no, ByteOffset* position) const {
    const PCRE2_SIZE* m = engine_ ? engine_->match(match_no) : nullptr;
    if (m == nullptr) {
        if (position != nullptr) {
            *position = kOffsetNotFound;
        }
        return {};
    }
    Text found = engine_->slice(m[0], m[1]);
    if (position != nullptr) {
        *position = engine_->locate(m[0], found.view());
    }
    return found;
}

Text RegexObject::submatch_text(int match_no, int submatch_no, ByteOffset* position) const {
    const PCRE2_SIZE* m = engine_ ? engine_->match(match_no) : nullptr;
    if (m == nullptr || submatch_no < 1 ||
        static_cast<std::size_t>(submatch_no) > engine_->group_count) {
        if (position != nullptr) {
            *position = kOffsetNotFound;
        }
        return {};
    }
    const auto g = static_cast<std::size_t>(submatch_no) * 2;
    Text found = engine_->slice(m[g], m[g + 1]);
    if (position != nullptr) {
        // A group carries no position of its own; search from its match's.
        *position = engine_->locate(m[0], found.view());
    }
    return found;
}

int RegexObject::submatch_count() const {
    if (!engine_ || engine_->matches == 0) {
        return 0;
    }
    return static_cast<int>(engine_->group_count);
}

}  // namespace vx

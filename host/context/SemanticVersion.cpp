/*
 * Parses version text by splitting from the end. First the build metadata after the first '+' is
 * taken, then the pre-release after the first '-' in what remains, then exactly three
 * dot-separated numbers. One helper checks identifier lists and can also reject leading zeros.
 * Every failure quotes the whole text and names the part that failed.
 */
#include "SemanticVersion.h"

#include <charconv>

namespace quill::context {

namespace {

bool is_identifier_char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated non-empty identifiers; numeric ones without leading zeros when numeric_rule is set.
bool valid_identifiers(std::string_view text, bool numeric_rule)
{
    if (text.empty())
        return false;
    std::size_t start = 0;
    // The <= lets a text ending in '.' reach one more, empty, part and fail. For example, "a."
    // yields "a" and then "". After the last part, start becomes size()+1 and the loop ends.
    while (start <= text.size()) {
        auto end = text.find('.', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto part = text.substr(start, end - start);
        if (part.empty())
            return false;
        bool numeric = true;
        for (char c : part) {
            if (!is_identifier_char(c))
                return false;
            numeric = numeric && c >= '0' && c <= '9';
        }
        // Only all-digit parts must follow this rule: "01" fails in a pre-release, while "0a1" and
        // "0" pass.
        if (numeric_rule && numeric && part.size() > 1 && part[0] == '0')
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

Result<SemanticVersion> SemanticVersion::parse(std::string_view text)
{
    auto fail = [&](char const* reason) { return make_error("invalid semantic version \"" + std::string(text) + "\": " + reason); };
    SemanticVersion version;
    std::string_view rest = text;
    // '+' is split off first, so a '-' inside build metadata, as in 1.0.0+a-b, never starts a
    // pre-release.
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        version.build = std::string(rest.substr(plus + 1));
        if (!valid_identifiers(version.build, false))
            return fail("bad build metadata");
        rest = rest.substr(0, plus);
    }
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        version.pre = std::string(rest.substr(dash + 1));
        if (!valid_identifiers(version.pre, true))
            return fail("bad pre-release");
        rest = rest.substr(0, dash);
    }
    std::uint64_t* fields[] = { &version.major, &version.minor, &version.patch };
    for (int index = 0; index < 3; ++index) {
        auto end = index < 2 ? rest.find('.') : rest.size();
        if (end == std::string_view::npos)
            return fail("expected three numbers");
        auto number = rest.substr(0, end);
        if (number.empty() || (number.size() > 1 && number[0] == '0'))
            return fail("bad number");
        // A value beyond the uint64 range makes from_chars report an error.
        auto [last, error] = std::from_chars(number.data(), number.data() + number.size(), *fields[index]);
        if (error != std::errc {} || last != number.data() + number.size())
            return fail("bad number");
        rest = index < 2 ? rest.substr(end + 1) : std::string_view {};
    }
    return version;
}

} // namespace quill::context

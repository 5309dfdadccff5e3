// UriReference - the URI-reference syntax of RFC 3986.
#include "platform/core/UriReference.h"
#include "platform/core/AsciiCharacters.h"

#include <cstddef>

namespace tessivane {
namespace {

// Checks a URI reference by cutting it into pieces and testing each against what is allowed there.
// isUriReference takes off the fragment, then the query, then a scheme, and gives the rest to
// isHierarchicalPart, which splits an authority from the path. User info, host, path, query and
// fragment go through consistsOf, whose second argument names the characters a piece allows beyond
// the common set. The functions keep no state and work on views into the caller's text, so nothing
// is copied or decoded.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelimiter(char c) {
  switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// Every character is unreserved, a sub-delimiter, one of extra, or starts a "%HH" escape.
bool consistsOf(std::string_view text, std::string_view extra) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: in "a%4" i is 1 and i + 2 equals the size 3, so the
      // escape is refused before text[i + 2] is read.
      if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
      i += 2;
      continue;
    }
    if (!isUnreserved(c) && !isSubDelimiter(c) && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool isScheme(std::string_view text) {
  if (text.empty() || !isAlpha(text.front())) return false;
  for (char c : text) {
    if (!isAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool isIPv4Address(std::string_view text) {
  int parts = 0;
  while (true) {
    std::size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    // Three digits at most keep value at 999 or below, so it cannot overflow before the comparison
    // with 255.
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (!isAsciiDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || (part.size() > 1 && part.front() == '0')) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// Groups of one to four hexadecimal digits separated by ":"; the last may be an IPv4 address (two groups).
bool countGroups(std::string_view text, bool mayEndInIPv4, int& groups) {
  groups = 0;
  // No groups at all is valid beside an elision, as in "::1" or "::"; without one, the caller's
  // demand for eight groups still refuses the empty text.
  if (text.empty()) return true;
  while (true) {
    std::size_t colon = text.find(':');
    std::string_view group = text.substr(0, colon);
    if (colon == std::string_view::npos && mayEndInIPv4 && group.find('.') != std::string_view::npos) {
      if (!isIPv4Address(group)) return false;
      groups += 2;
      return true;
    }
    if (group.empty() || group.size() > 4) return false;
    for (char c : group) {
      if (!isHexDigit(c)) return false;
    }
    ++groups;
    if (colon == std::string_view::npos) return true;
    text.remove_prefix(colon + 1);
  }
}

bool isIPv6Address(std::string_view text) {
  constexpr int allGroups = 8;
  std::size_t elision = text.find("::");
  int groups = 0;
  if (elision == std::string_view::npos) return countGroups(text, true, groups) && groups == allGroups;
  std::string_view before = text.substr(0, elision);
  std::string_view after = text.substr(elision + 2);
  int groupsAfter = 0;
  // A second "::" is caught here: "1::2::3" leaves "2::3" after the first, and its empty group is
  // refused. An IPv4 address may only end the whole address, so the part before the elision cannot
  // hold one.
  if (!countGroups(before, false, groups) || !countGroups(after, true, groupsAfter)) return false;
  // The elision must stand for at least one group: "1::8" counts 1 + 1, while eight written groups
  // would leave it nothing to replace.
  return groups + groupsAfter < allGroups;
}

bool isIPLiteral(std::string_view text) {
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) {
    std::size_t dot = text.find('.');
    // A dot below index 2 means there is no digit between the "v" and the dot; in "v1.a" it is at
    // 2.
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == text.size()) return false;
    for (char c : text.substr(1, dot - 1)) {
      if (!isHexDigit(c)) return false;
    }
    std::string_view rest = text.substr(dot + 1);
    // consistsOf would let escapes through, and this form has none, so "%" is refused first.
    return rest.find('%') == std::string_view::npos && consistsOf(rest, ":");
  }
  return isIPv6Address(text);
}

bool isAuthority(std::string_view text) {
  // Splitting at the last "@" leaves an earlier one in the user info, where consistsOf refuses it.
  std::size_t at = text.rfind('@');
  if (at != std::string_view::npos) {
    if (!consistsOf(text.substr(0, at), ":")) return false;
    text.remove_prefix(at + 1);
  }
  std::string_view host = text;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    std::size_t close = text.find(']');
    if (close == std::string_view::npos || !isIPLiteral(text.substr(1, close - 1))) return false;
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
    // The literal is already checked, and its brackets would fail the test of the host at the end.
    host = {};
    port = rest.empty() ? rest : rest.substr(1);
  } else if (std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  for (char c : port) {
    if (!isAsciiDigit(c)) return false;
  }
  return consistsOf(host, "");
}

bool isPath(std::string_view text) { return consistsOf(text, ":@/"); }

// The part after the scheme, or the whole of a relative reference, without query and fragment.
bool isHierarchicalPart(std::string_view text, bool relative) {
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    std::size_t slash = text.find('/');
    return isAuthority(text.substr(0, slash)) && (slash == std::string_view::npos || isPath(text.substr(slash)));
  }
  // A relative path's first segment may hold no ":", or it would read as a scheme.
  if (relative && text.substr(0, text.find('/')).find(':') != std::string_view::npos) return false;
  return isPath(text);
}

}  // namespace

bool isUriReference(std::string_view text) {
  if (text.empty()) return false;
  // The fragment goes first because it may hold a "?": "a#b?c" has no query.
  std::size_t hash = text.find('#');
  if (hash != std::string_view::npos) {
    if (!consistsOf(text.substr(hash + 1), ":@/?")) return false;
    text = text.substr(0, hash);
  }
  std::size_t question = text.find('?');
  if (question != std::string_view::npos) {
    if (!consistsOf(text.substr(question + 1), ":@/?")) return false;
    text = text.substr(0, question);
  }
  std::size_t colon = text.find(':');
  // A ":" after something that is no scheme leaves a relative reference: "./a:b" passes, while
  // "1a:b" fails on the colon in its first segment.
  bool hasScheme = colon != std::string_view::npos && isScheme(text.substr(0, colon));
  if (hasScheme) return isHierarchicalPart(text.substr(colon + 1), false);
  return isHierarchicalPart(text, true);
}

}  // namespace tessivane

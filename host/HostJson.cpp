/*
 * Builds JSON values as a tree and prints it. The factory functions set the kind, push and set
 * grow arrays and objects, and write walks the tree recursively, appending to one string that
 * compact and pretty supply. Numbers are turned into text when made, so printing just copies them.
 */
#include "HostJson.h"

#include <cmath>
#include <cstdio>

namespace host {

// Nine significant digits are enough to tell any two 32-bit floats apart: 0.1f prints as
// 0.100000001, while 1.0 prints as 1.
std::string formatNumber(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.9g", x);
  return buffer;
}

std::string quoteJson(const std::string& s) {
  std::string out = "\"";
  // Read as unsigned, bytes from 0x80 up are not taken for control characters, so UTF-8 text
  // passes through unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

Json Json::boolean(bool b) {
  Json j;
  j.fKind = Kind::Bool;
  j.fBool = b;
  return j;
}
Json Json::number(double x) {
  // JSON has no token for these, so they become quoted strings.
  if (std::isnan(x) || std::isinf(x)) return string(formatNumber(x));
  Json j;
  j.fKind = Kind::Number;
  j.fText = formatNumber(x);
  return j;
}
// Keeps all digits where number would round: 1234567890 stays whole instead of becoming
// 1.23456789e+09.
Json Json::integer(long long x) {
  Json j;
  j.fKind = Kind::Number;
  j.fText = std::to_string(x);
  return j;
}
Json Json::string(std::string s) {
  Json j;
  j.fKind = Kind::String;
  j.fText = std::move(s);
  return j;
}
Json Json::array() {
  Json j;
  j.fKind = Kind::Array;
  return j;
}
Json Json::object() {
  Json j;
  j.fKind = Kind::Object;
  return j;
}

// The returned reference holds until the next push, which may move the elements.
Json& Json::push(Json v) {
  fElements.push_back(std::move(v));
  return fElements.back();
}

// A repeated key is overwritten in place, so setting a, b, a prints a before b.
Json& Json::set(const std::string& key, Json v) {
  for (auto& member : fMembers)
    if (member.first == key) {
      member.second = std::move(v);
      return member.second;
    }
  fMembers.emplace_back(key, std::move(v));
  return fMembers.back().second;
}

void Json::write(std::string& out, int indent, int depth) const {
  // Does nothing in compact form, which is why the separators below carry their own blank there:
  // [1, 2].
  const auto newline = [&](int d) {
    if (indent <= 0) return;
    out += '\n';
    out.append(static_cast<size_t>(indent * d), ' ');
  };
  switch (fKind) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += fBool ? "true" : "false"; break;
    case Kind::Number: out += fText; break;
    case Kind::String: out += quoteJson(fText); break;
    case Kind::Array:
      out += '[';
      for (size_t i = 0; i < fElements.size(); ++i) {
        if (i) out += indent > 0 ? "," : ", ";
        newline(depth + 1);
        fElements[i].write(out, indent, depth + 1);
      }
      // The closing bracket gets its own line only after elements, so an empty array stays [] in
      // pretty form too.
      if (!fElements.empty()) newline(depth);
      out += ']';
      break;
    case Kind::Object:
      out += '{';
      for (size_t i = 0; i < fMembers.size(); ++i) {
        if (i) out += indent > 0 ? "," : ", ";
        newline(depth + 1);
        out += quoteJson(fMembers[i].first);
        out += ": ";
        fMembers[i].second.write(out, indent, depth + 1);
      }
      if (!fMembers.empty()) newline(depth);
      out += '}';
      break;
  }
}

std::string Json::compact() const {
  std::string out;
  write(out, 0, 0);
  return out;
}
std::string Json::pretty(int indent) const {
  std::string out;
  write(out, indent, 0);
  return out;
}

}  // namespace host

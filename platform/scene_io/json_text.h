#pragma once
// Reading JSON text that comes from outside (scene files, scripts) without trusting it: every kind
// of error (bad syntax, a number beyond a double such as 1e400, text that is not UTF-8, nesting
// deeper than kMaxJsonDepth) comes back as a message with the line and column, never as an
// exception; and text going out (the trace, messages) is cut on character boundaries with bytes
// that are not UTF-8 written as replacement characters.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mr {

// Arrays and objects nested deeper than this are refused before parsing, so that neither the
// parser nor the code walking the document recurses without bound.
constexpr std::size_t kMaxJsonDepth = 256;
// Scene files and scripts larger than this are refused unread.
constexpr std::size_t kMaxJsonFileBytes = 64u * 1024u * 1024u;

struct JsonTextError {
  std::size_t line = 1, column = 1;
  std::string what;  // "not valid JSON (...)", "a number out of range", "nested deeper than 256 levels"
  std::string place() const { return "line " + std::to_string(line) + ", column " + std::to_string(column); }
};

std::string validUtf8(std::string_view text);

namespace json_text_detail {

inline void locate(std::string_view text, std::size_t byte, JsonTextError& error) {
  error.line = 1;
  error.column = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++error.line;
      error.column = 1;
    } else {
      ++error.column;
    }
  }
}

// The byte offset of the first bracket that opens level kMaxJsonDepth + 1, or npos.
inline std::size_t tooDeep(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

// The document parser of the library, keeping the place of the error that stops it.
template <class Json>
class Reader : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  explicit Reader(Json& out) : nlohmann::detail::json_sax_dom_parser<Json>(out, false) {}
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    position_ = position;
    token_ = token;
    id_ = ex.id;
    message_ = ex.what();
    return false;
  }
  std::size_t position_ = 0;
  std::string token_;
  int id_ = 0;
  std::string message_;
};

}  // namespace json_text_detail

// Parses `text` into `out`. False with `error` set (place and what) on any fault.
template <class Json>
bool parseJsonText(std::string_view text, Json& out, JsonTextError& error) {
  if (const std::size_t deep = json_text_detail::tooDeep(text); deep != std::string_view::npos) {
    json_text_detail::locate(text, deep, error);
    error.what = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }
  Json doc;
  json_text_detail::Reader<Json> reader(doc);
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &reader) && !reader.is_errored();
  } catch (const nlohmann::json::exception& e) {
    reader.message_ = e.what();
    reader.id_ = e.id;
  }
  if (!ok) {
    if (reader.id_ == 406) {
      // The place of a number too big for a double is where it starts.
      const std::size_t start =
          reader.position_ >= reader.token_.size() ? reader.position_ - reader.token_.size() : 0;
      json_text_detail::locate(text, start, error);
      error.what = "a number out of range: " + reader.token_;
      return false;
    }
    json_text_detail::locate(text, reader.position_ > 0 ? reader.position_ - 1 : 0, error);
    std::string detail = reader.message_;
    if (const auto colon = detail.rfind(": "); colon != std::string::npos) detail = detail.substr(colon + 2);
    error.what = "not valid JSON (" + validUtf8(detail) + ")";
    return false;
  }
  out = std::move(doc);
  return true;
}

// Reads a whole file given from outside: only a regular file (not a FIFO, a device such as
// /dev/zero, or a folder) of at most kMaxJsonFileBytes. False with `error` ("not a regular file",
// "larger than 64 MB") otherwise.
inline bool readTextFile(const std::filesystem::path& path, std::string& text, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return false;
  }
  const std::string tooBig = "larger than " + std::to_string(kMaxJsonFileBytes / (1024 * 1024)) + " MB";
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxJsonFileBytes) {
    error = tooBig;
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxJsonFileBytes) {  // it grew while being read
      error = tooBig;
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

// `text` with every byte that is not part of a well-formed UTF-8 character replaced by U+FFFD.
inline std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = byte(i);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // the allowed range of the second byte
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    } else if (c >= 0xc2 && c <= 0xdf) {
      n = 1;
    } else if (c >= 0xe0 && c <= 0xef) {
      n = 2;
      if (c == 0xe0) lo = 0xa0;
      if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      n = 3;
      if (c == 0xf0) lo = 0x90;
      if (c == 0xf4) hi = 0x8f;
    }
    bool good = n > 0 && i + n < text.size();
    for (std::size_t k = 1; good && k <= n; ++k) {
      const unsigned char b = byte(i + k);
      good = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xbf);
    }
    if (good) {
      out.append(text.substr(i, n + 1));
      i += n + 1;
    } else {
      out += "\xef\xbf\xbd";
      ++i;
    }
  }
  return out;
}

// At most `maxBytes` of valid UTF-8 `text`, cut before a character that does not fit whole, with
// "..." after a cut.
inline std::string cutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t end = maxBytes >= 3 ? maxBytes - 3 : 0;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "...";
}

// A JSON value as one line of text that never throws: invalid UTF-8 becomes replacement characters.
template <class Json>
std::string dumpLine(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace mr

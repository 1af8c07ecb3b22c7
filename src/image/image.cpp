#include "image/image.h"

#include <string_view>

#include "image/read_file.h"
#include "image/text.h"
#include "isa/text.h"

namespace rovan::image {

namespace {

constexpr std::size_t kWordCount = std::tuple_size_v<Words>;

bool is_hex_digit(char c) {
  return isa::hex_digit_value(c) >= 0;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

/// Collects words in address order and refuses the 257th.
class WordList {
 public:
  explicit WordList(const std::string& path) : path_(path) {}

  void add(unsigned word, std::uint64_t line) {
    if (count_ == kWordCount)
      throw ReadError{path_, line, "more than 256 words"};
    words_[count_++] = static_cast<std::uint16_t>(word);
  }
  const Words& words() const { return words_; }

 private:
  const std::string& path_;
  Words words_{};
  std::size_t count_ = 0;
};

/// Empty lines at the end of a file, as an editor may leave them, hold no word and are let be;
/// one before a word would move every later word to another address, and is refused there.
class EmptyLines {
 public:
  EmptyLines(const std::string& path, const char* refusal) : path_(path), refusal_(refusal) {}

  /// True when the line is empty and so passed over for now.
  bool skipped(bool empty, std::uint64_t number) {
    if (empty) {
      if (first_ == 0)
        first_ = number;
      return true;
    }
    if (first_ != 0)
      throw ReadError{path_, first_, refusal_};
    return false;
  }

 private:
  const std::string& path_;
  const char* refusal_;
  std::uint64_t first_ = 0;
};

Words read_hex(const std::string& path, std::string_view bytes) {
  WordList words(path);
  EmptyLines empty_lines(path, "empty line where a word of four hexadecimal digits belongs");
  for_each_line(bytes, [&](std::string_view line, std::uint64_t number) {
    if (empty_lines.skipped(line.empty(), number))
      return;
    unsigned word = 0;
    for (char c : line) {
      if (!is_hex_digit(c))
        throw ReadError{path, number, shown_character(c) + " is not a hexadecimal digit"};
      word = word << 4 | static_cast<unsigned>(isa::hex_digit_value(c));
    }
    if (line.size() != 4)
      throw ReadError{path, number,
                      "a word has four hexadecimal digits, not " + std::to_string(line.size())};
    words.add(word, number);
  });
  return words.words();
}

Words read_dec(const std::string& path, std::string_view bytes) {
  WordList words(path);
  EmptyLines empty_lines(path, "empty line where a decimal word belongs");
  for_each_line(bytes, [&](std::string_view line, std::uint64_t number) {
    while (!line.empty() && is_blank(line.front()))
      line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back()))
      line.remove_suffix(1);
    if (empty_lines.skipped(line.empty(), number))
      return;
    unsigned long word = 0;
    for (char c : line) {
      if (c < '0' || c > '9')
        throw ReadError{path, number, shown_character(c) + " is not a decimal digit"};
      if (word <= 0xFFFF)
        word = word * 10 + static_cast<unsigned>(c - '0');
    }
    if (word > 0xFFFF)
      throw ReadError{path, number,
                      "word " + std::string(line.substr(0, 20)) + (line.size() > 20 ? "..." : "") +
                          " is out of range (0 to 65535)"};
    words.add(static_cast<unsigned>(word), number);
  });
  return words.words();
}

/// The words after the last '=': hexadecimal, separated by a comma and blanks or line ends,
/// ended by ';'.
Words read_coe(const std::string& path, std::string_view bytes) {
  const std::size_t equals = bytes.rfind('=');
  if (equals == std::string_view::npos)
    throw ReadError{path, 0, "no '=' in the file, so no data vector"};
  std::uint64_t line = 1;
  for (std::size_t i = 0; i < equals; ++i)
    line += bytes[i] == '\n';
  WordList words(path);
  std::size_t at = equals + 1;
  const auto skip_space = [&] {
    for (; at < bytes.size(); ++at) {
      const char c = bytes[at];
      if (c == '\n')
        ++line;
      else if (!is_blank(c) && c != '\r')
        return;
    }
  };
  const auto stray = [&](std::string_view expected) -> ReadError {
    if (at == bytes.size())
      return {path, line - (bytes.ends_with('\n') ? 1 : 0),  // the file's last line
              "the data vector ends without ';'"};
    return {path, line,
            shown_character(bytes[at]) + " where " + std::string(expected) + " belongs"};
  };
  skip_space();
  if (at < bytes.size() && bytes[at] == ';') {
    ++at;
  } else {
    for (;;) {
      skip_space();
      if (at == bytes.size() || !is_hex_digit(bytes[at]))
        throw stray("a hexadecimal word");
      const std::size_t start = at;
      unsigned word = 0;
      for (; at < bytes.size() && is_hex_digit(bytes[at]); ++at) {
        if (word <= 0xFFFF)
          word = word << 4 | static_cast<unsigned>(isa::hex_digit_value(bytes[at]));
      }
      if (word > 0xFFFF)
        throw ReadError{
            path, line,
            "word " + std::string(bytes.substr(start, std::min<std::size_t>(at - start, 20))) +
                (at - start > 20 ? "..." : "") + " is out of range (0000 to FFFF)"};
      words.add(word, line);
      skip_space();
      if (at < bytes.size() && bytes[at] == ';') {
        ++at;
        break;
      }
      if (at == bytes.size() || bytes[at] != ',')
        throw stray("',' or ';'");
      ++at;
    }
  }
  skip_space();
  if (at < bytes.size())
    throw ReadError{path, line,
                    shown_character(bytes[at]) + " after the ';' that ends the data vector"};
  return words.words();
}

/// Every run of exactly 64 hexadecimal digits is one block of 16 words, in file order, the word
/// at the block's highest address first.
Words read_vhd(const std::string& path, std::string_view bytes) {
  constexpr std::size_t kBlockDigits = 64;
  constexpr std::size_t kBlockWords = 16;
  constexpr std::size_t kBlocks = kWordCount / kBlockWords;
  Words words{};
  std::size_t blocks = 0;
  std::uint64_t line = 1;
  for (std::size_t at = 0; at < bytes.size();) {
    if (!is_hex_digit(bytes[at])) {
      line += bytes[at++] == '\n';
      continue;
    }
    const std::size_t start = at;
    while (at < bytes.size() && is_hex_digit(bytes[at]))
      ++at;
    if (at - start != kBlockDigits)
      continue;
    if (blocks == kBlocks)
      throw ReadError{path, line, "a 17th block of 64 hexadecimal digits: more than 256 words"};
    for (std::size_t k = 0; k < kBlockWords; ++k) {
      unsigned word = 0;
      for (std::size_t d = 0; d < 4; ++d)
        word = word << 4 | static_cast<unsigned>(isa::hex_digit_value(bytes[start + 4 * k + d]));
      words[blocks * kBlockWords + kBlockWords - 1 - k] = static_cast<std::uint16_t>(word);
    }
    ++blocks;
  }
  if (blocks == 0)
    throw ReadError{path, 0, "no block of 64 hexadecimal digits, so no program memory"};
  // A block written some other way (with an underscore, say) would move every later block to
  // other addresses: a file is read only when each of the sixteen blocks was found.
  if (blocks < kBlocks)
    throw ReadError{path, 0,
                    std::to_string(blocks) +
                        " blocks of 64 hexadecimal digits found, where program memory has 16"};
  return words;
}

using Reader = Words (*)(const std::string&, std::string_view);

/// The reader for the format the name's extension names, in any case.
Reader reader_for(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  const std::string extension =
      dot == std::string::npos || (slash != std::string::npos && dot < slash)
          ? std::string()
          : isa::to_lower(std::string_view(path).substr(dot));
  if (extension == ".hex")
    return read_hex;
  if (extension == ".dec")
    return read_dec;
  if (extension == ".coe")
    return read_coe;
  if (extension == ".vhd")
    return read_vhd;
  throw ReadError{path, 0, "not a memory image: the name ends in none of .hex, .dec, .coe, .vhd"};
}

}  // namespace

Words parse_image(const std::string& path, std::string_view bytes) {
  return reader_for(path)(path, bytes);
}

Words read_image(const std::string& path, FileIdentity* identity) {
  // The name is looked at first, so that a file of another kind is not even opened.
  const Reader reader = reader_for(path);
  return reader(path, read_whole_file(path, identity));
}

}  // namespace rovan::image

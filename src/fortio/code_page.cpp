#include "fortio/code_page.hpp"

namespace fortio {

char32_t codePage437Character(unsigned char byte) { return byte < 0x80 ? byte : detail::kUpperHalf[byte - 0x80]; }

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8Text(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += text[i++];
        } else if (const std::size_t n = decodeUtf8(text, i).second) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            appendUtf8(out, codePage437Character(b));
            ++i;
        }
    }
    return out;
}

std::string utf8ToCodePage437(std::string_view text) {
    std::string out(text.size(), '\0');
    out.resize(utf8ToCodePage437(text, out.data()));
    return out;
}

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = decodeUtf8(text, i).second;
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string utf8TextToCodePage437(std::string_view text, char missing, std::vector<LackingCharacter>& lacking) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        const auto [c, n] = decodeUtf8(text, i);
        const unsigned char b = n > 0 ? codePage437Byte(c) : 0;
        if (b != 0) {
            out += static_cast<char>(b);
        } else {
            out += missing;
            lacking.push_back({static_cast<int>(out.size()), n > 0 ? c : 0});
        }
        i += n > 0 ? n : 1;
    }
    return out;
}

}  // namespace fortio

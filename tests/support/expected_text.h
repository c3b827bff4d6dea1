#pragma once

#include <string>
#include <string_view>

namespace grelvin::testing {

// An expected text written with bare line feeds, as the file holds it: each
// line feed preceded by a carriage return.
inline std::string crlf(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

// The lines that open every text model file, as it holds them: the BEGIN line
// of the main object, the COMMENT block with the input path as given and the
// three header strings, and an empty line. The strings are taken as they are.
inline std::string textOpening(std::string_view objectName, std::string_view infoString,
                               std::string_view authorName, std::string_view inputPath) {
    std::string text;
    text.append("BEGIN \"").append(objectName).append("\"\r\n\r\nCOMMENT{\r\n");
    text.append("//  Converted by Grelvin from: ").append(inputPath).append("\r\n");
    text.append("//  Object: ").append(objectName).append("\r\n");
    text.append("//  Unknown string: ").append(infoString).append("\r\n");
    text.append("//  Author: ").append(authorName).append("\r\n}\r\n\r\n");
    return text;
}

}  // namespace grelvin::testing

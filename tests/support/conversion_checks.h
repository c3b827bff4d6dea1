#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/convert_model.h"
#include "model/model_store.h"
#include "support/model_file_builder.h"
#include "writer/text_output.h"

// What the tests do with a built file over and over: read it into a store,
// convert it, write pieces of its text and pick lines out of a section.
namespace grelvin::testing {

// The file read into a fresh store; a file that does not read as a model
// fails the test.
inline std::unique_ptr<ModelStore> readStore(const Bytes& file) {
    auto store = std::make_unique<ModelStore>();
    EXPECT_TRUE(readModelImage(file.data, *store));
    return store;
}

// The text model of a file that must convert.
inline std::string convertToText(const Bytes& file, std::string_view inputPath = "in.bin") {
    std::string text;
    EXPECT_EQ(convertModel(file.data, inputPath, stringSink(text)), ConversionStatus::converted);
    return text;
}

// What the section writers put out for the store, one after another.
template <typename... Writers>
std::string writtenText(const ModelStore& store, Writers... writers) {
    std::string text;
    auto output = std::make_unique<TextOutput>(stringSink(text));
    (writers(*output, store), ...);
    EXPECT_TRUE(flushTextOutput(*output));
    return text;
}

// The entry lines of the first section `keyword` of the text, without line
// ends.
inline std::vector<std::string> sectionLines(const std::string& text, const std::string& keyword) {
    const std::string opener = keyword + "{\r\n";
    std::size_t at = text.find(opener);
    EXPECT_NE(at, std::string::npos) << keyword;
    std::vector<std::string> lines;
    if (at == std::string::npos) {
        return lines;
    }
    at += opener.size();
    while (text.compare(at, 3, "}\r\n") != 0) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << keyword << " is not closed";
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}  // namespace grelvin::testing

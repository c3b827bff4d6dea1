/*
 * Writes a whole text model in file order: the main object's BEGIN header, a COMMENT block with
 * the input path and the store's three header strings, the four section writers, then END. Every
 * string in the header and the comment block is cut at its first zero byte. The output is checked
 * only between sections.
 */
#include "writer/text_model_writer.h"

#include "model/until_zero.h"
#include "writer/section_writers.h"

namespace grelvin {

void writeObjectHeader(TextOutput& output, std::string_view name) {
    writeText(output, "BEGIN \"");
    writeText(output, untilZero(name));
    writeText(output, "\"\n\n");
}

namespace {

void writeCommentLine(TextOutput& output, std::string_view label, std::string_view value) {
    writeText(output, label);
    writeText(output, untilZero(value));
    writeText(output, "\n");
}

void writeCommentBlock(TextOutput& output, std::string_view inputPath, const ModelStore& store) {
    writeText(output, "COMMENT{\n");
    writeCommentLine(output, "//  Converted by Grelvin from: ", inputPath);
    writeCommentLine(output, "//  Object: ", store.objectName);
    writeCommentLine(output, "//  Unknown string: ", store.infoString);
    writeCommentLine(output, "//  Author: ", store.authorName);
    writeText(output, "}\n\n");
}

}  // namespace

void writeTextModel(TextOutput& output, std::string_view inputPath, const ModelStore& store) {
    writeObjectHeader(output, store.objectName);
    writeCommentBlock(output, inputPath, store);
    // Once the output has failed nothing more reaches it: the text, which may
    // run to hundreds of megabytes, is not formatted in vain.
    using SectionWriter = void (*)(TextOutput&, const ModelStore&);
    // The order of this array is the order of the file, so reordering it reorders the output.
    constexpr SectionWriter kSections[] = {writeMaterialsSection, writeGeometrySections,
                                           writeCollisionObject, writeHitBoxCubes};
    // The check runs before each section. A failure inside the last section therefore still
    // reaches the END write, which a failed TextOutput drops.
    for (const SectionWriter section : kSections) {
        if (output.failed) {
            return;
        }
        section(output, store);
    }
    writeText(output, "END\n");
}

}  // namespace grelvin

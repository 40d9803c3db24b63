// Build-time tool: EmbedPageText PAGE.html OUT.cpp
// Writes the page as standard base64 text into a C++ source that defines the editor's stored page text. The text
// is written as an array initialiser, because compilers cap the length of a single string literal.
#include "platform/framework/Base64.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: EmbedPageText PAGE.html OUT.cpp\n";
        return 2;
    }
    std::ifstream page(argv[1], std::ios::binary);
    if (!page) {
        std::cerr << "EmbedPageText: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(page), std::istreambuf_iterator<char>()};
    const std::string text = Base64Encode(bytes.data(), bytes.size());

    // Written beside the target and renamed, so an interrupted build never leaves half a source behind.
    const std::string target = argv[2];
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "// Generated at build time from the editor page. Do not edit.\n"
               "#include \"editor/EmbeddedPageText.h\"\n\n"
               "extern const char kEmbeddedPageText[] = {\n";
        for (std::size_t i = 0; i < text.size(); ++i) {
            out << static_cast<int>(text[i]) << ',' << ((i + 1) % 32 == 0 ? "\n" : "");
        }
        out << "0};\n"
               "extern const std::size_t kEmbeddedPageTextLength = "
            << text.size() << ";\n";
        if (!out.flush()) {
            std::cerr << "EmbedPageText: cannot write " << temporary << "\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::cerr << "EmbedPageText: cannot rename " << temporary << " to " << target << "\n";
        return 1;
    }
    return 0;
}

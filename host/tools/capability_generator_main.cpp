// Writes the compiled capability set: capability_generator <capabilities dir> <output .cpp>.
#include "CapabilityGenerator.h"

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " CAPABILITIES_DIR OUTPUT_CPP\n";
        return 2;
    }
    try {
        auto source = quill::tools::generate_capability_source(argv[1]);
        // The source is written to a ".tmp" file first and renamed afterwards, so the output path
        // only ever holds a complete file.
        std::string temporary = std::string(argv[2]) + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << source;
            // Flushing before the check makes buffered write errors visible here rather than being
            // lost when the stream closes.
            if (!out.flush())
                throw std::runtime_error(temporary + ": cannot be written");
        }
        if (std::rename(temporary.c_str(), argv[2]) != 0)
            throw std::runtime_error(std::string(argv[2]) + ": cannot be replaced");
    } catch (std::exception const& error) {
        std::cerr << "capability generator: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

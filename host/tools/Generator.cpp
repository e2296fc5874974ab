// Writes the application context's constants as C++ sources into the build tree: the configuration
// and window icon, and the embedded asset set.
#include "AssetSource.h"
#include "ConfigSource.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Rewrites the file only when its content changes, so an unchanged part compiles no further.
bool write_if_changed(fs::path const& file, std::string const& content)
{
    {
        // A missing or unreadable file leaves the stream false, so it falls through to a write;
        // equal content returns early and leaves the file and its timestamp untouched.
        std::ifstream existing(file, std::ios::binary);
        if (existing && std::string(std::istreambuf_iterator<char>(existing), std::istreambuf_iterator<char>()) == content)
            return true;
    }
    // The content goes into a sibling ".tmp" file and is renamed over the target, so a write that
    // fails partway never replaces the old output.
    auto temporary = file;
    temporary += ".tmp";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream << content;
        if (!stream)
            return false;
    }
    std::error_code error;
    // The error_code overload turns a failed rename into a false result instead of an exception.
    fs::rename(temporary, file, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 marks wrong usage; 1 marks a failed emitter or write.
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CONFIG_DIR FRONTEND_DIR OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    fs::path config_dir = argv[1];
    fs::path frontend_dir = argv[2];
    fs::path output_dir = argv[3];
    fs::create_directories(output_dir);

    using Emitter = std::function<quill::Result<std::string>()>;
    // Each emitter is paired with its output file name, and its lambda captures main's paths by
    // reference, which outlive the loop.
    std::pair<char const*, Emitter> const emitters[] = {
        { "AppConfig.cpp", [&] { return quill::tools::generate_config_source(config_dir); } },
        { "AssetSet.cpp", [&] { return quill::tools::generate_asset_source(frontend_dir); } },
    };
    for (auto const& [name, emit] : emitters) {
        // The placeholder error only gives the Result a value before the try; every path below
        // replaces it.
        quill::Result<std::string> source = quill::make_error("not generated");
        try {
            source = emit();
        } catch (std::exception const& error) {
            source = quill::make_error(error.what());
        }
        if (source.is_error()) {
            std::fprintf(stderr, "quill-generate: %s: %s\n", name, source.error().message.c_str());
            // The first failure stops the run, but files already written by earlier emitters stay
            // in place.
            return 1;
        }
        if (!write_if_changed(output_dir / name, source.value())) {
            std::fprintf(stderr, "quill-generate: could not write %s\n", (output_dir / name).c_str());
            return 1;
        }
    }
    return 0;
}

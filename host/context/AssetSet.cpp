/*
 * Serves the page's stored files: a key is looked up in the embedded perfect-hash table, and the
 * stored bytes are Brotli-decoded into a new buffer on each call. Script hashes are returned as
 * the shared list paired with one page's own list.
 */
#include "AssetSet.h"

#include <brotli/decode.h>
#include <memory>

namespace quill::context {

std::optional<std::vector<std::uint8_t>> AssetSet::get_asset(std::string_view key) const
{
    auto const* entry = m_parts.assets.find(key);
    if (!entry)
        return std::nullopt;
    return decode(entry->stored);
}

std::optional<std::vector<std::uint8_t>> AssetSet::decode(std::span<std::uint8_t const> stream)
{
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!decoder)
        return std::nullopt;
    // The buffer starts at four times the stored size and is never smaller than 256 bytes: a
    // 1,000-byte stream gets 4,000 bytes, and a 10-byte stream gets 256.
    std::vector<std::uint8_t> output(std::max<std::size_t>(stream.size() * 4, 256));
    std::uint8_t const* next_in = stream.data();
    std::size_t available_in = stream.size();
    std::size_t written = 0;
    for (;;) {
        std::uint8_t* next_out = output.data() + written;
        std::size_t available_out = output.size() - written;
        auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // This counts every byte written so far, so the next pass resumes at this offset once the
        // buffer has grown.
        written = output.size() - available_out;
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Bytes after the end of the stream mean it was not one clean stream.
            if (available_in != 0)
                return std::nullopt;
            output.resize(written);
            return output;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            // Doubling keeps the bytes already written, and the loop continues after them.
            output.resize(output.size() * 2);
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: // the stream ends too early
        case BROTLI_DECODER_RESULT_ERROR:
        default:
            return std::nullopt;
        }
    }
}

shell::ScriptHashList AssetSet::page_script_hashes(std::string_view page_path) const
{
    auto const* page = m_parts.page_script_hashes.find(page_path);
    // A page without an entry of its own still gets the shared hashes, paired with an empty page
    // list.
    return { m_parts.script_hashes, page ? page->hashes : std::span<shell::ScriptHash const> {} };
}

} // namespace quill::context

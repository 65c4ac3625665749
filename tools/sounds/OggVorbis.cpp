/*
 * Encodes the samples in a single pass. Pieces of input go into libvorbis's analysis state, which
 * gives back blocks; these become packets, the packets fill Ogg pages, and the pages go to the
 * file. Three header packets must enter the stream before any audio. A failed write doesn't stop
 * the encoding: it is remembered in `ok` and reported once the codec's structures are cleared.
 */
#include "OggVorbis.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace sound_tools {

bool writeOggVorbis(const std::string& file, const std::vector<const std::vector<float>*>& channels, int rate,
                    float quality, std::string& error) {
    const int ch = static_cast<int>(channels.size());
    // The comma expression sets `error` and then returns false. Both input checks run before the
    // file is opened, so rejected buffers leave an existing file as it was.
    if (ch < 1 || ch > 2) return error = file + ": " + std::to_string(ch) + " channels (1 or 2 are written)", false;
    const std::size_t frames = channels[0]->size();
    for (const auto* c : channels)
        if (c->size() != frames) return error = file + ": its channels differ in length", false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!out) return error = file + ": cannot be written", false;

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, ch, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return error = file + ": the encoder takes no " + std::to_string(ch) + " channels at " + std::to_string(rate) + " Hz",
               false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "hehua sounds");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x48656875);  // one logical stream a file: any serial number does

    bool ok = true;
    // `ok` stands last in the chain, so one short write keeps it false through all later pages.
    auto writePage = [&](const ogg_page& page) {
        ok = std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), out.get()) ==
                 static_cast<std::size_t>(page.header_len) &&
             std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), out.get()) ==
                 static_cast<std::size_t>(page.body_len) &&
             ok;
    };
    ogg_packet head, comments, books;
    vorbis_analysis_headerout(&dsp, &comment, &head, &comments, &books);
    ogg_stream_packetin(&stream, &head);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &books);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) writePage(page);  // the audio starts on a page of its own

    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) writePage(page);
            }
        }
    };
    // 10000 frames go in as 4096, 4096 and 1808. `n` is never 0 inside the loop, which matters
    // because a count of 0 tells the encoder that the input has ended.
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < frames; at += kPiece) {
        const std::size_t n = std::min(kPiece, frames - at);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (int c = 0; c < ch; ++c)
            for (std::size_t k = 0; k < n; ++k) buffer[c][k] = std::clamp((*channels[c])[at + k], -1.0f, 1.0f);
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);  // the end: the last page carries the exact length
    drain();
    while (ogg_stream_flush(&stream, &page)) writePage(page);

    // Cleared in reverse order of set-up: the block refers to `dsp`, and `dsp` to `info`, so
    // `info` goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // The flush brings out errors on data still buffered; the result of the closing `fclose` is
    // dropped by the pointer.
    if (!ok || std::fflush(out.get()) != 0) return error = file + ": cannot be written", false;
    return true;
}

}  // namespace sound_tools

#pragma once
// Answers a hostile peer gives, for the loopback test servers: a small gzip body that decodes to a great
// many bytes, a body larger than any limit, and a body that never ends. Handlers run on the server's
// threads; the streamed ones stop as soon as the client hangs up.
#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <thread>

namespace corvo::test {

// Gzip of `decodedBytes` zero bytes, made in pieces so that the decoded size never sits in memory.
inline std::string gzipOfZeros(std::size_t decodedBytes) {
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    static const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    std::size_t left = decodedBytes;
    do {
        const std::size_t n = std::min(left, zeros.size());
        left -= n;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        zs.avail_in = static_cast<uInt>(n);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, flush);
            out.append(buffer, sizeof buffer - zs.avail_out);
        } while (zs.avail_out == 0);
    } while (left > 0);
    deflateEnd(&zs);
    return out;
}

// A few kilobytes on the wire, `decodedBytes` once decoded.
inline void serveGzipBomb(httplib::Response& res, std::size_t decodedBytes, const char* type = "application/json") {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(gzipOfZeros(decodedBytes), type);
}

// `bytes` of body sent in chunks without a length, so that only counting what arrives can stop it.
inline void serveHugeBody(httplib::Response& res, std::size_t bytes, const char* type = "application/octet-stream") {
    res.set_chunked_content_provider(type, [bytes, sent = std::size_t(0)](size_t, httplib::DataSink& sink) mutable {
        static const std::string piece(1 << 16, 'x');
        if (sent >= bytes) {
            sink.done();
            return true;
        }
        const std::size_t n = std::min(piece.size(), bytes - sent);
        sent += n;
        return sink.write(piece.data(), n);
    });
}

// A trickle that never ends: a few bytes every 20 ms, so that no idle time-out fires, until the client
// hangs up.
inline void serveEndlessBody(httplib::Response& res, const char* type = "application/octet-stream") {
    res.set_chunked_content_provider(type, [](size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return sink.is_writable() && sink.write("[[[[", 4);
    });
}

} // namespace corvo::test

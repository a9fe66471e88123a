#pragma once
// The fuzz targets' entry functions: each takes one input's bytes whole and answers 0. They run in the
// environment corvo::fuzz::setUpProcess makes (a sandbox, a manual clock, a silent log), or a test's.
// A fault shows as a crash (or a sanitizer's report), never as an answer.
#include <cstddef>
#include <cstdint>

int corvoFuzzGrid(const std::uint8_t* data, std::size_t size);
int corvoFuzzVast(const std::uint8_t* data, std::size_t size);
int corvoFuzzMraidHtml(const std::uint8_t* data, std::size_t size);
int corvoFuzzSubtitles(const std::uint8_t* data, std::size_t size);
int corvoFuzzGallery(const std::uint8_t* data, std::size_t size);
int corvoFuzzNews(const std::uint8_t* data, std::size_t size);
int corvoFuzzS2s(const std::uint8_t* data, std::size_t size);
int corvoFuzzPlumo(const std::uint8_t* data, std::size_t size);
int corvoFuzzPlist(const std::uint8_t* data, std::size_t size);
int corvoFuzzSevenzip(const std::uint8_t* data, std::size_t size);
int corvoFuzzZip(const std::uint8_t* data, std::size_t size);
int corvoFuzzImage(const std::uint8_t* data, std::size_t size);
int corvoFuzzAudio(const std::uint8_t* data, std::size_t size);
int corvoFuzzEvents(const std::uint8_t* data, std::size_t size);
int corvoFuzzScript(const std::uint8_t* data, std::size_t size);
int corvoFuzzAccounts(const std::uint8_t* data, std::size_t size);
int corvoFuzzNetworks(const std::uint8_t* data, std::size_t size);

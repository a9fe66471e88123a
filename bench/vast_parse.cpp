// What the app does with a VAST response, against one plain libxml2 parse of the same bytes in the
// same process: the parser's whole path over a wrapper-free document (its checks, the model and the
// wrapper query), then every read a player makes of the model. Documents of 1, 10 and 100 ads, each
// an inline ad as ad servers send them (impressions, errors, a linear creative with its tracking
// events, clicks and media files, and a companion).
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <string>
#include <vector>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVAST2Parser.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTModel.h"

namespace {

std::string vastParseBenchAd(int a) {
    const std::string n = std::to_string(a);
    std::string xml = "<Ad id=\"ad" + n + "\"><InLine><AdSystem version=\"1.0\">bench</AdSystem><AdTitle>Ad " + n +
                      "</AdTitle><Description><![CDATA[A bench ad]]></Description>";
    xml += "<Error><![CDATA[http://t.example/error?ad=" + n + "&code=[ERRORCODE]]]></Error>";
    for (int i = 0; i < 3; ++i)
        xml += "<Impression id=\"i" + std::to_string(i) + "\"><![CDATA[http://t.example/imp/" + n +
               "?a=" + std::to_string(i) + "|2]]></Impression>";
    xml += "<Creatives><Creative AdID=\"c" + n + "\"><Linear><Duration>00:00:30</Duration><TrackingEvents>";
    for (const char* e : {"creativeView", "start", "firstQuartile", "midpoint", "thirdQuartile", "complete", "mute",
                          "unmute", "pause", "resume", "fullscreen", "close"})
        xml +=
            std::string("<Tracking event=\"") + e + "\"><![CDATA[http://t.example/" + e + "?ad=" + n + "]]></Tracking>";
    xml += "</TrackingEvents><VideoClicks><ClickThrough><![CDATA[http://click.example/" + n +
           "]]></ClickThrough><ClickTracking><![CDATA[http://t.example/click?ad=" + n +
           "]]></ClickTracking></VideoClicks><MediaFiles>";
    for (int m = 0; m < 4; ++m)
        xml += "<MediaFile delivery=\"progressive\" type=\"video/mp4\" bitrate=\"" + std::to_string(300 * (m + 1)) +
               "\" width=\"" + std::to_string(320 * (m + 1)) + "\" height=\"" + std::to_string(180 * (m + 1)) +
               "\" scalable=\"true\" maintainAspectRatio=\"true\"><![CDATA[ http://m.example/" + n + "/" +
               std::to_string(m) + ".mp4 ]]></MediaFile>";
    xml += "</MediaFiles></Linear></Creative><Creative><CompanionAds><Companion width=\"300\" height=\"250\">"
           "<StaticResource creativeType=\"image/png\"><![CDATA[http://m.example/" +
           n +
           ".png]]></StaticResource><TrackingEvents><Tracking event=\"creativeView\"><![CDATA[http://t.example/cv?ad=" +
           n + "]]></Tracking></TrackingEvents></Companion></CompanionAds></Creative></Creatives></InLine></Ad>";
    return xml;
}

std::vector<std::uint8_t> vastParseBenchDocument(int ads) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VAST version=\"2.0\">";
    for (int a = 0; a < ads; ++a)
        xml += vastParseBenchAd(a);
    xml += "</VAST>";
    return {xml.begin(), xml.end()};
}

void BM_PlainLibxml2Parse(benchmark::State& state) {
    const auto doc = vastParseBenchDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        xmlDocPtr parsed = xmlReadMemory(reinterpret_cast<const char*>(doc.data()), static_cast<int>(doc.size()), "",
                                         nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(parsed);
        xmlFreeDoc(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_PlainLibxml2Parse)->Arg(1)->Arg(10)->Arg(100);

// The parser's path for one response, then every accessor a player reads once per ad.
void BM_VastParseAndPlayerReads(benchmark::State& state) {
    const auto doc = vastParseBenchDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto parser = Y4QXVAST2Parser::init();
        const int code = parser->parseRecursivelyWithDataDepth(doc, 0);
        if (code != 0) {
            state.SkipWithError("the document did not parse");
            break;
        }
        const auto& model = *parser->vastModel();
        benchmark::DoNotOptimize(model.mediaFiles());
        benchmark::DoNotOptimize(model.trackingEvents());
        benchmark::DoNotOptimize(model.impressions());
        benchmark::DoNotOptimize(model.errors());
        benchmark::DoNotOptimize(model.clickThrough());
        benchmark::DoNotOptimize(model.clickTracking());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_VastParseAndPlayerReads)->Arg(1)->Arg(10)->Arg(100);

} // namespace

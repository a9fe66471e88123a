/*
 * Checks the URL helpers: building and encoding query strings, taking them apart again, SHA-1
 * digests, store identifiers, and a JSON fetch over HTTP. Most are pure text functions tested on
 * literal input and output. The digest tests need files and so use a `TestEnv` fixture, while the
 * fetch runs against a local server that records the request headers.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

namespace {

TEST(Y4URLUtilsTest, UrlWithParametersPicksTheSeparatorAndEncodes) {
    // The ordered type keeps insertion order, which the expected strings depend on; plain
    // `nlohmann::json` would sort the keys.
    nlohmann::ordered_json params;
    params["name"] = "a b";
    EXPECT_EQ(Y4URLUtils::urlStringWithParametersWithParams("http://h/p?x=1", params), "http://h/p?x=1&name=a%20b");
    // The separator is chosen by whether the URL already has a `?`, and it is appended even when
    // there are no parameters to follow.
    EXPECT_EQ(Y4URLUtils::urlStringWithParametersWithParams("http://h/p?x=1", nlohmann::ordered_json::object()),
              "http://h/p?x=1&");
    params["n"] = 5;
    params["ok"] = true;
    params["r"] = 1.5;
    EXPECT_EQ(Y4URLUtils::urlStringWithParametersWithParams("http://h/p", params),
              "http://h/p?name=a%20b&n=5&ok=1&r=1.5");
    EXPECT_EQ(Y4URLUtils::createQueryStringFromDict(nlohmann::json()), "");
    // Keys are encoded as well as values, so a `=` or `&` inside either cannot be mistaken for a
    // separator.
    EXPECT_EQ(Y4URLUtils::createQueryStringFromDict(nlohmann::json{{"k=", "v&"}}), "k%3D=v%26");
}

TEST(Y4URLUtilsTest, PercentEncodingEscapesEverythingButUnreservedCharacters) {
    EXPECT_EQ(Y4URLUtils::URL_UTF8EncodedString("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(Y4URLUtils::URL_UTF8EncodedString("!*'\"();:@&=+$,/?%#[] "),
              "%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20");
    // Encoding works on UTF-8 bytes, so one accented letter becomes two escapes.
    EXPECT_EQ(Y4URLUtils::URL_UTF8EncodedString("\xC3\xA9"), "%C3%A9");
    for (const std::string s : {"a b&c=d/e?f+g", "\xE4\xB8\xAD\xE6\x96\x87", "100%"})
        EXPECT_EQ(Y4URLUtils::decodeURL_UTF8EncodedString(Y4URLUtils::URL_UTF8EncodedString(s)), s);
    // A plus sign stays a plus sign instead of becoming a space, and an escape cut short at the
    // end is kept as text.
    EXPECT_EQ(Y4URLUtils::decodeURL_UTF8EncodedString("a+b%2"), "a+b%2");
    // A bad escape does not stop the decoding: `%zz` is kept and the following `%41` still becomes
    // `A`.
    EXPECT_EQ(Y4URLUtils::decodeURL_UTF8EncodedString("%zz%41"), "%zzA");
    EXPECT_EQ(Y4URLUtils::decodeURL_UTF8EncodedString("%FF%41"), "%FF%41") << "not UTF-8: left as written";
}

TEST(Y4URLUtilsTest, QueryStringsAreTakenApart) {
    // `bare` has no `=` and `x=1=2` has two, so both are dropped. The later `a` replaces the
    // earlier one, and `e=` is kept with an empty value.
    const auto d = Y4URLUtils::dictionaryWithUrlQueryString("a=1&bare&x=1=2&s=a%20b&a=2&e=");
    EXPECT_EQ(d, (nlohmann::json{{"a", "2"}, {"s", "a b"}, {"e", ""}}));
    // The split is at the first `?`; a second one belongs to the parameters.
    EXPECT_EQ(Y4URLUtils::getUrlParamsString("http://h/p?a=1?b"), "a=1?b");
    EXPECT_FALSE(Y4URLUtils::getUrlParamsString("http://h/p"));
    EXPECT_EQ(Y4URLUtils::getUrlWithoutParams("http://h/p?a=1"), "http://h/p");
    EXPECT_EQ(Y4URLUtils::getUrlWithoutParams("http://h/p"), "http://h/p");
    EXPECT_EQ(Y4URLUtils::replaceLastPathComponentInUrlWithString("http://h/a/b.html", "c.png"), "http://h/a/c.png");
    EXPECT_EQ(Y4URLUtils::replaceLastPathComponentInUrlWithString("nohost", "c"), "nohost");
    EXPECT_EQ(Y4URLUtils::changeURLStringSchemeToHTTPS("http://h/"), "http://h/");
}

class Y4URLUtilsFileTest : public corvo::test::TestEnv {};

TEST_F(Y4URLUtilsFileTest, Sha1DigitsOfTextDataAndFiles) {
    // The digest of `abc` is a standard SHA-1 example. Text, bytes and file content must lead to
    // the same 40 lower-case digits.
    EXPECT_EQ(Y4URLUtils::sha1StringWithString("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Y4URLUtils::sha1StringWithData({'a', 'b', 'c'}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    const std::string path = pf::joinPath(home(), "f.zip");
    ASSERT_TRUE(pf::writeFileAtomically(path, std::string("abc")));
    EXPECT_EQ(Y4URLUtils::sha1StringForFile(path), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_TRUE(Y4URLUtils::checkSHA1ForFileWithHash(path, "a9993e364706816aba3e25717850c26c9cd0d89d"));
    // The comparison is case-sensitive: the same digest in upper case does not match.
    EXPECT_FALSE(Y4URLUtils::checkSHA1ForFileWithHash(path, "A9993E364706816ABA3E25717850C26C9CD0D89D"));
    EXPECT_FALSE(Y4URLUtils::sha1StringForFile(pf::joinPath(home(), "missing")));
    EXPECT_FALSE(Y4URLUtils::checkSHA1ForFileWithHash(pf::joinPath(home(), "missing"), ""));
}

TEST(Y4URLUtilsTest, StoreIdentifierFromStoreUrls) {
    const std::string web = "https://" + Y4ClientConfig::storeWebHost();
    const std::string link = "http://" + Y4ClientConfig::storeLinkHost();
    struct Case {
        std::string url;
        std::optional<std::string> id;
        std::optional<std::string> token;
    };
    // The id must be digits to the end, so `id12345a` gives none. On the web host it may stand in
    // the path or the query, and a subdomain such as `de.` is accepted, but a longer name that
    // merely ends in the host is not. The link host takes the id from the query alone. The token
    // does not depend on the host, as the `other.example` case shows.
    const std::vector<Case> cases = {
        {web + "/us/app/corvo/id123456789?mt=8&at=10lJ", "123456789", "10lJ"},
        {web + "/us/app/corvo/id12345a", std::nullopt, std::nullopt},
        {web + "/app/corvo?id=42", "42", std::nullopt},
        {"https://de." + Y4ClientConfig::storeWebHost() + "/app/id77", "77", std::nullopt},
        {link + "/WebObjects/viewSoftware?id=555&at=t", "555", "t"},
        {link + "/x/id99", std::nullopt, std::nullopt},
        {"https://evil" + Y4ClientConfig::storeWebHost() + "/app/id77", std::nullopt, std::nullopt},
        {"https://other.example/app/id77?at=z", std::nullopt, "z"},
        {"not a url", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The starting value shows whether the call clears the token when the URL has none, rather
        // than leaving the old text in place.
        std::optional<std::string> token = "unset";
        EXPECT_EQ(Y4URLUtils::appStoreIdentifierFromUrlAffilateToken(c.url, &token), c.id) << c.url;
        EXPECT_EQ(token, c.token) << c.url;
        // The token argument may be left out without changing the identifier.
        EXPECT_EQ(Y4URLUtils::appStoreIdentifierFromUrlAffilateToken(c.url), c.id);
    }
}

TEST(Y4URLUtilsTest, JsonFetchReturnsTheBodyOfA2xxAnswer) {
    corvo::test::LocalHttpServer server;
    std::string seenAccept, seenAuth;
    // The handler stores the headers by reference; they are read after the fetch has returned,
    // when the handler has already filled them.
    server.server().Get("/ok", [&](const httplib::Request& req, httplib::Response& res) {
        seenAccept = req.get_header_value("Accept");
        seenAuth = req.get_header_value("Authorization");
        res.set_content(R"({"a":1})", "application/json");
    });
    server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.start();

    pf::Error error;
    // The credentials are passed already encoded and are sent as given behind `Basic `.
    EXPECT_EQ(Y4URLUtils::jsonStringWithContentsOfURLWithAuthError(server.url("/ok"), std::string("dTpw"), &error),
              R"({"a":1})");
    EXPECT_EQ(seenAccept, "application/json");
    EXPECT_EQ(seenAuth, "Basic dTpw");

    EXPECT_FALSE(Y4URLUtils::jsonStringWithContentsOfURLWithAuthError(server.url("/missing"), std::nullopt, &error));
    EXPECT_EQ(error.domain, "HTTP status code 404.");
    // The HTTP status goes into the domain text, while the code is a fixed -1000.
    EXPECT_EQ(error.code, -1000);

    error = {};
    // The port is read before the server stops, so that the next request goes to an address where
    // nobody listens any more and has to fail while connecting.
    const int port = server.port();
    server.stop();
    EXPECT_FALSE(Y4URLUtils::jsonStringWithContentsOfURLWithAuthError(
        "http://127.0.0.1:" + std::to_string(port) + "/ok", std::nullopt, &error));
    EXPECT_FALSE(error.domain.empty());
    // A URL that is not HTTP is refused, and the caller may pass no error object.
    EXPECT_FALSE(Y4URLUtils::jsonStringWithContentsOfURLWithAuthError("file:///etc/passwd", std::nullopt, nullptr));
}

} // namespace

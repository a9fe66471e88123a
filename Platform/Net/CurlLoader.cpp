// libcurl and the two dozen libraries it pulls in (TLS, Kerberos, LDAP, SSH...) cost a launch
// tens of milliseconds of loading and start-up code before anything is fetched. The program links
// these definitions instead, and they open the system's libcurl on the first call; a launch that
// fetches nothing never loads it. Only the functions this program uses are here: a new one fails
// to link until it is added to the list.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <string>

#include "Platform/Core/ExitHooks.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/SystemLibrary.h"
#include "Platform/Net/HttpClient.h"

namespace {

#define CORVO_CURL_FUNCTIONS(CurlLoaderX)                                                                              \
    CurlLoaderX(curl_global_init) CurlLoaderX(curl_free) CurlLoaderX(curl_easy_init) CurlLoaderX(curl_easy_setopt)     \
        CurlLoaderX(curl_easy_perform) CurlLoaderX(curl_easy_cleanup) CurlLoaderX(curl_easy_getinfo)                   \
            CurlLoaderX(curl_easy_strerror) CurlLoaderX(curl_slist_append) CurlLoaderX(curl_slist_free_all)            \
                CurlLoaderX(curl_multi_init) CurlLoaderX(curl_multi_cleanup) CurlLoaderX(curl_multi_setopt)            \
                    CurlLoaderX(curl_multi_add_handle) CurlLoaderX(curl_multi_remove_handle)                           \
                        CurlLoaderX(curl_multi_perform) CurlLoaderX(curl_multi_poll) CurlLoaderX(curl_multi_wakeup)    \
                            CurlLoaderX(curl_multi_info_read) CurlLoaderX(curl_url) CurlLoaderX(curl_url_cleanup)      \
                                CurlLoaderX(curl_url_set) CurlLoaderX(curl_url_get)

struct Curl {
#define CORVO_CURL_POINTER(name) decltype(&::name) name = nullptr;
    CORVO_CURL_FUNCTIONS(CORVO_CURL_POINTER)
#undef CORVO_CURL_POINTER
    bool loaded = false;
};

constexpr const char* kCurlLibrary = "libcurl.so.4";

// Opening the library and its global set-up (TLS and the rest) take a while on the first request's
// thread; a process that exits meanwhile would tear those libraries down under it. Exit waits for
// a load in progress, and no load starts once exit has begun. The handler below comes after the
// dynamic loader's own clean-up but before the handlers of libraries set up later (OpenSSL's, once
// anything hashes or fetches): the program's end waits first, through finishLibraryLoadBeforeExit.
std::mutex g_loading;
bool g_exiting = false;

void curlLoaderRefuseLoads() {
    std::lock_guard lock(g_loading);
    g_exiting = true;
}

struct ExitGuard {
    ExitGuard() { std::atexit(curlLoaderRefuseLoads); }
} g_exitGuard;

// The library, opened once for the life of the process (never closed: transfers may still run on
// other threads at exit); `loaded` is false when it or one of its functions is missing.
const Curl& curl() {
    static Curl lib;
    static std::once_flag once;
#define CORVO_CURL_SLOT(name) CORVO_LIBRARY_SYMBOL(lib, name)
    std::call_once(once, [] {
        std::lock_guard lock(g_loading);
        if (g_exiting)
            return;
        const std::string failure =
            pf::detail::openSystemLibrary(kCurlLibrary, {CORVO_CURL_FUNCTIONS(CORVO_CURL_SLOT)});
        if (!failure.empty()) {
            pf::Log::error(failure + "; nothing can be fetched");
            return;
        }
        // Every curl call comes through here first, so no caller needs a global set-up of its own.
        lib.loaded = lib.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        // The TLS libraries registered their exit clean-up just now: the hooks that stop the workers
        // using them must run before it.
        pf::keepExitHooksAheadOfLibraries();
    });
#undef CORVO_CURL_SLOT
    return lib;
}

// What a call passes for an option of the enum type E: the enum promoted, as for any argument that
// meets a function's "...".
template <class E> using CurlLoaderPromoted = decltype(+E{});

// The variadic setters take one argument whose type the option's number range gives.
template <class Setter, class Handle, class Option>
auto forwardOption(Setter set, Handle handle, Option option, va_list args) {
    const long number = static_cast<long>(option);
    if (number < CURLOPTTYPE_OBJECTPOINT)
        return set(handle, option, va_arg(args, long));
    if (number >= CURLOPTTYPE_OFF_T && number < CURLOPTTYPE_BLOB)
        return set(handle, option, va_arg(args, curl_off_t));
    // Object, string, list, blob and function pointers all travel as one pointer.
    return set(handle, option, va_arg(args, void*));
}

} // namespace

void pf::HttpClient::finishLibraryLoadBeforeExit() {
    curlLoaderRefuseLoads();
}

// The variadic three are defined under the library's names with the option as the promoted type a
// call passes: va_start after a parameter of a type that is promoted (the option enums) is undefined.
// The header's declarations, with the enums, stay the callers'.
CURLcode curlLoaderEasySetopt(CURL* handle, CurlLoaderPromoted<CURLoption> option, ...) __asm__("curl_easy_setopt");
CURLcode curlLoaderEasyGetinfo(CURL* handle, CurlLoaderPromoted<CURLINFO> info, ...) __asm__("curl_easy_getinfo");
CURLMcode curlLoaderMultiSetopt(CURLM* multi, CurlLoaderPromoted<CURLMoption> option, ...) __asm__("curl_multi_setopt");

CURLcode curlLoaderEasySetopt(CURL* handle, CurlLoaderPromoted<CURLoption> option, ...) {
    const Curl& c = curl();
    if (!c.loaded)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    const CURLcode rc = forwardOption(c.curl_easy_setopt, handle, static_cast<CURLoption>(option), args);
    va_end(args);
    return rc;
}

CURLcode curlLoaderEasyGetinfo(CURL* handle, CurlLoaderPromoted<CURLINFO> info, ...) {
    const Curl& c = curl();
    if (!c.loaded)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    // Every piece of information is written through one pointer.
    void* out = va_arg(args, void*);
    va_end(args);
    return c.curl_easy_getinfo(handle, static_cast<CURLINFO>(info), out);
}

CURLMcode curlLoaderMultiSetopt(CURLM* multi, CurlLoaderPromoted<CURLMoption> option, ...) {
    const Curl& c = curl();
    if (!c.loaded)
        return CURLM_BAD_HANDLE;
    va_list args;
    va_start(args, option);
    const CURLMcode rc = forwardOption(c.curl_multi_setopt, multi, static_cast<CURLMoption>(option), args);
    va_end(args);
    return rc;
}

extern "C" {

CURLcode curl_global_init(long flags) {
    const Curl& c = curl();
    return c.loaded ? c.curl_global_init(flags) : CURLE_FAILED_INIT;
}

void curl_free(void* p) {
    if (p && curl().loaded)
        curl().curl_free(p);
}

CURL* curl_easy_init() {
    const Curl& c = curl();
    return c.loaded ? c.curl_easy_init() : nullptr;
}

CURLcode curl_easy_perform(CURL* handle) {
    const Curl& c = curl();
    return c.loaded ? c.curl_easy_perform(handle) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* handle) {
    if (handle && curl().loaded)
        curl().curl_easy_cleanup(handle);
}

const char* curl_easy_strerror(CURLcode code) {
    const Curl& c = curl();
    return c.loaded ? c.curl_easy_strerror(code) : "libcurl is not available";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    const Curl& c = curl();
    return c.loaded ? c.curl_slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (list && curl().loaded)
        curl().curl_slist_free_all(list);
}

CURLM* curl_multi_init() {
    const Curl& c = curl();
    return c.loaded ? c.curl_multi_init() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    const Curl& c = curl();
    return c.loaded ? c.curl_multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    const Curl& c = curl();
    return c.loaded ? c.curl_multi_add_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    const Curl& c = curl();
    return c.loaded ? c.curl_multi_remove_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    const Curl& c = curl();
    return c.loaded ? c.curl_multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeoutMs, int* ready) {
    const Curl& c = curl();
    return c.loaded ? c.curl_multi_poll(multi, extra, count, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    const Curl& c = curl();
    return c.loaded ? c.curl_multi_wakeup(multi) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    const Curl& c = curl();
    return c.loaded ? c.curl_multi_info_read(multi, queued) : nullptr;
}

CURLU* curl_url() {
    const Curl& c = curl();
    return c.loaded ? c.curl_url() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    if (url && curl().loaded)
        curl().curl_url_cleanup(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags) {
    const Curl& c = curl();
    return c.loaded ? c.curl_url_set(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** text, unsigned int flags) {
    const Curl& c = curl();
    return c.loaded ? c.curl_url_get(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

} // extern "C"

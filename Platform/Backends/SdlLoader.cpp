// SDL and the fifty libraries it pulls in (X11, Wayland, PulseAudio, ALSA and the codecs of
// libsndfile) cost every launch milliseconds of loading and start-up code, though only a window run
// or a real speaker and microphone use them. The program links these definitions instead, and they
// open the system's SDL on the first call; a headless run never loads it. Only the functions this
// program uses are here: a new one fails to link until it is added to the list. When SDL cannot be
// opened every call fails as SDL's own do, and SDL_GetError() says why.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "Platform/Core/SystemLibrary.h"

namespace {

// The argument is itself a macro, applied to each name in turn. The list is expanded twice, once
// into the pointers of Sdl and once into the symbols to look up, so the two cannot drift apart. A
// new function needs its name here and a forwarding definition below: a forwarder whose name is
// not listed does not compile, because Sdl has no such member.
#define CORVO_SDL_FUNCTIONS(SdlLoaderX)                                                                                \
    SdlLoaderX(SDL_InitSubSystem) SdlLoaderX(SDL_QuitSubSystem) SdlLoaderX(SDL_GetError) SdlLoaderX(SDL_SetError)      \
        SdlLoaderX(SDL_SetHint) SdlLoaderX(SDL_getenv) SdlLoaderX(SDL_GetCurrentVideoDriver) SdlLoaderX(               \
            SDL_GetDisplayUsableBounds) SdlLoaderX(SDL_CreateWindow) SdlLoaderX(SDL_DestroyWindow)                     \
            SdlLoaderX(SDL_GetWindowSize) SdlLoaderX(SDL_EnableScreenSaver) SdlLoaderX(SDL_DisableScreenSaver)         \
                SdlLoaderX(SDL_CreateRenderer) SdlLoaderX(SDL_DestroyRenderer) SdlLoaderX(SDL_GetRendererOutputSize)   \
                    SdlLoaderX(SDL_RenderClear) SdlLoaderX(SDL_RenderCopy) SdlLoaderX(SDL_RenderPresent)               \
                        SdlLoaderX(SDL_RenderReadPixels) SdlLoaderX(SDL_CreateTexture) SdlLoaderX(SDL_DestroyTexture)  \
                            SdlLoaderX(SDL_UpdateTexture) SdlLoaderX(SDL_SetTextureBlendMode)                          \
                                SdlLoaderX(SDL_RegisterEvents) SdlLoaderX(SDL_PushEvent) SdlLoaderX(SDL_PollEvent)     \
                                    SdlLoaderX(SDL_WaitEventTimeout) SdlLoaderX(SDL_GetNumAudioDevices)                \
                                        SdlLoaderX(SDL_GetCurrentAudioDriver) SdlLoaderX(SDL_OpenAudioDevice)          \
                                            SdlLoaderX(SDL_PauseAudioDevice) SdlLoaderX(SDL_CloseAudioDevice)

// The table of the real library's entry points, one pointer per listed function and null until the
// library is opened. The forwarders read it only through sdl(), as const, so it does not change
// after loading.
struct Sdl {
// The type comes from the declaration in SDL.h, so a pointer cannot disagree with its function.
// The leading :: picks the global function rather than the member being declared under the same
// name.
#define CORVO_SDL_POINTER(name) decltype(&::name) name = nullptr;
    CORVO_SDL_FUNCTIONS(CORVO_SDL_POINTER)
#undef CORVO_SDL_POINTER
    bool loaded = false;
    // Empty means success. SDL_GetError() hands out a pointer into this string, so it must stay
    // unchanged once loading is over.
    std::string failure; // why it is not loaded
};

// The runtime name of SDL 2, which is there without the development package that usually brings
// the plain libSDL2.so link.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// Opened once for the life of the process, never closed (device threads may run until exit).
const Sdl& sdl() {
    static Sdl lib;
    static std::once_flag once;
// Turns each listed name into one entry of the braced list below, tied to the member of lib with
// the same name.
#define CORVO_SDL_SLOT(name) CORVO_LIBRARY_SYMBOL(lib, name)
    // The first caller opens the library while callers on other threads wait here, so none sees a
    // half-filled table. A failure is kept as well: later calls do not try again but go on giving
    // their fallback values.
    std::call_once(once, [] {
        lib.failure = pf::detail::openSystemLibrary(kSdlLibrary, {CORVO_SDL_FUNCTIONS(CORVO_SDL_SLOT)});
        lib.loaded = lib.failure.empty();
    });
#undef CORVO_SDL_SLOT
    return lib;
}

} // namespace

// Each call goes to SDL when it is there, else gives SDL's own failure value.
#define CORVO_SDL_FORWARD(Ret, name, fallback, params, args)                                                           \
    Ret name params {                                                                                                  \
        const Sdl& s = sdl();                                                                                          \
        return s.loaded ? s.name args : fallback;                                                                      \
    }
// A void function has no value to report failure with, so without SDL the call does nothing and
// leaves output arguments alone: SDL_GetWindowSize then keeps whatever the caller had put in *w
// and *h.
#define CORVO_SDL_FORWARD_VOID(name, params, args)                                                                     \
    void name params {                                                                                                 \
        const Sdl& s = sdl();                                                                                          \
        if (s.loaded)                                                                                                  \
            s.name args;                                                                                               \
    }

extern "C" {

// This becomes a function SDL_InitSubSystem(Uint32 flags) that returns s.SDL_InitSubSystem(flags),
// or -1 without the library. Parameters and arguments are each wrapped in parentheses so that the
// commas inside them do not split the macro's own arguments.
CORVO_SDL_FORWARD(int, SDL_InitSubSystem, -1, (Uint32 flags), (flags))
CORVO_SDL_FORWARD_VOID(SDL_QuitSubSystem, (Uint32 flags), (flags))

const char* SDL_GetError() {
    // Written out by hand because its fallback is the stored reason, not a constant. The pointer
    // given back stays valid, since the table lives in a static. Asking for the error is itself a
    // call that opens the library if nothing has yet.
    const Sdl& s = sdl();
    return s.loaded ? s.SDL_GetError() : s.failure.c_str();
}

// Variable arguments cannot be handed on to another variadic function, so the message is formatted
// here and passed on as finished text.
int SDL_SetError(SDL_PRINTF_FORMAT_STRING const char* fmt, ...) {
    const Sdl& s = sdl();
    // SDL's own function returns -1 too, so callers may write "return SDL_SetError(...)" either
    // way. The message is dropped, and SDL_GetError() goes on telling why the library could not be
    // opened.
    if (!s.loaded)
        return -1;
    char message[1024];
    va_list args;
    va_start(args, fmt);
    // Text beyond 1023 characters is cut off; the last byte is kept for the closing zero.
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    // The finished text goes in as an argument, not as the format: a message such as "50% done"
    // would otherwise have its percent sign read as a conversion.
    return s.SDL_SetError("%s", message);
}

// The fallbacks follow what each function returns on failure: SDL_FALSE here, null for pointers,
// -1 for most int results and Uint32(-1) for event registration. For SDL_PollEvent and
// SDL_WaitEventTimeout 0 means no event, so a polling loop ends, though the second then returns at
// once without waiting out its timeout. For SDL_OpenAudioDevice 0 is the id that stands for no
// device.
CORVO_SDL_FORWARD(SDL_bool, SDL_SetHint, SDL_FALSE, (const char* name, const char* value), (name, value))
CORVO_SDL_FORWARD(char*, SDL_getenv, nullptr, (const char* name), (name))
CORVO_SDL_FORWARD(const char*, SDL_GetCurrentVideoDriver, nullptr, (), ())
CORVO_SDL_FORWARD(int, SDL_GetDisplayUsableBounds, -1, (int display, SDL_Rect* rect), (display, rect))
CORVO_SDL_FORWARD(SDL_Window*, SDL_CreateWindow, nullptr, (const char* title, int x, int y, int w, int h, Uint32 flags),
                  (title, x, y, w, h, flags))
CORVO_SDL_FORWARD_VOID(SDL_DestroyWindow, (SDL_Window * window), (window))
CORVO_SDL_FORWARD_VOID(SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
CORVO_SDL_FORWARD_VOID(SDL_EnableScreenSaver, (), ())
CORVO_SDL_FORWARD_VOID(SDL_DisableScreenSaver, (), ())
CORVO_SDL_FORWARD(SDL_Renderer*, SDL_CreateRenderer, nullptr, (SDL_Window * window, int index, Uint32 flags),
                  (window, index, flags))
CORVO_SDL_FORWARD_VOID(SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
CORVO_SDL_FORWARD(int, SDL_GetRendererOutputSize, -1, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h))
CORVO_SDL_FORWARD(int, SDL_RenderClear, -1, (SDL_Renderer * renderer), (renderer))
CORVO_SDL_FORWARD(int, SDL_RenderCopy, -1,
                  (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* source, const SDL_Rect* target),
                  (renderer, texture, source, target))
CORVO_SDL_FORWARD_VOID(SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
CORVO_SDL_FORWARD(int, SDL_RenderReadPixels, -1,
                  (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch),
                  (renderer, rect, format, pixels, pitch))
CORVO_SDL_FORWARD(SDL_Texture*, SDL_CreateTexture, nullptr,
                  (SDL_Renderer * renderer, Uint32 format, int access, int w, int h), (renderer, format, access, w, h))
CORVO_SDL_FORWARD_VOID(SDL_DestroyTexture, (SDL_Texture * texture), (texture))
CORVO_SDL_FORWARD(int, SDL_UpdateTexture, -1,
                  (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
                  (texture, rect, pixels, pitch))
CORVO_SDL_FORWARD(int, SDL_SetTextureBlendMode, -1, (SDL_Texture * texture, SDL_BlendMode mode), (texture, mode))
CORVO_SDL_FORWARD(Uint32, SDL_RegisterEvents, Uint32(-1), (int count), (count))
CORVO_SDL_FORWARD(int, SDL_PushEvent, -1, (SDL_Event * event), (event))
CORVO_SDL_FORWARD(int, SDL_PollEvent, 0, (SDL_Event * event), (event))
CORVO_SDL_FORWARD(int, SDL_WaitEventTimeout, 0, (SDL_Event * event, int timeout), (event, timeout))
CORVO_SDL_FORWARD(int, SDL_GetNumAudioDevices, -1, (int isCapture), (isCapture))
CORVO_SDL_FORWARD(const char*, SDL_GetCurrentAudioDriver, nullptr, (), ())
CORVO_SDL_FORWARD(SDL_AudioDeviceID, SDL_OpenAudioDevice, 0,
                  (const char* device, int isCapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                   int allowedChanges),
                  (device, isCapture, desired, obtained, allowedChanges))
CORVO_SDL_FORWARD_VOID(SDL_PauseAudioDevice, (SDL_AudioDeviceID device, int pauseOn), (device, pauseOn))
CORVO_SDL_FORWARD_VOID(SDL_CloseAudioDevice, (SDL_AudioDeviceID device), (device))

} // extern "C"

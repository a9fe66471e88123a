/*
 * Shows the app's screen in an SDL window and turns SDL's events into touches and life-cycle
 * calls. open() builds window, renderer, texture and wake handler, and run() then repeats
 * runOnce(), which waits for events, handles them, lets the main run loop work and redraws if
 * needed. A frame is drawn into a Canvas, uploaded to the texture and presented. The state is held
 * in Impl and belongs to the main thread; only the shared wake flag and the atomic stop signal are
 * touched from elsewhere.
 */
#include "Platform/Backends/DesktopBackend.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Audio/AudioSession.h"
#include "Platform/Backends/DisplayProbe.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/View.h"

namespace pf {

namespace {
// The mouse's number lies below kFirstFinger, so it cannot be confused with a touch; 0 is left
// free to mean an unknown finger.
constexpr std::uint64_t kMouseFinger = 1;
constexpr std::uint64_t kFirstFinger = 1000; // fingers of touch devices are numbered from here
// Set by a signal handler, which may run on any thread of the process (a library's own among them):
// a lock-free atomic is safe there and seen by the main thread.
std::atomic<int> s_desktopBackendStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
} // namespace

// Everything open() creates, with the input and redraw state that runOnce() carries from turn to
// turn. Keeping it here keeps SDL's types out of the header.
struct DesktopBackend::Impl {
    Options options;
    bool videoInit = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int pixelWidth = 0, pixelHeight = 0;
    double scale = 1; // window points per screen point
    Uint32 wakeEvent = 0;
    // True while a wake event is queued. It is shared because the wake handler holds its own
    // reference and so does not depend on the lifetime of Impl.
    std::shared_ptr<std::atomic<bool>> wakePending = std::make_shared<std::atomic<bool>>(false);
    bool quit = false;
    bool mouseDown = false;
    bool needsRedraw = true;
    // The setting last passed on to SDL, compared each turn with the application's.
    bool idleTimerDisabled = false;
    // Output devices SDL listed at its last device notice; -1 before the first. SDL announces every
    // device present when its audio starts, each with its index in that list; a device plugged in
    // later comes after them.
    int knownOutputDevices = -1;
    // View::displayGeneration() at the last draw; a different value now means there is something
    // new to show.
    std::uint64_t drawnGeneration = 0;
    // SDL's finger ids beside the numbers the app sees, for fingers now down.
    std::vector<std::pair<SDL_FingerID, std::uint64_t>> fingers;
    std::uint64_t nextFinger = kFirstFinger;

    // Undoes open() from any stage it reached, so it serves failures and the destructor alike. The
    // wake handler goes first, so that later posts push no events; then texture, renderer and
    // window, each before the thing it was made from, and the video subsystem last.
    void close() {
        if (wakeEvent)
            RunLoop::main().setWakeHandler({});
        wakeEvent = 0;
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        if (videoInit)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoInit = false;
    }

    // A window position (SDL window units) in screen points.
    Point toScreen(int x, int y) const {
        // The window's present size is asked for rather than relying on the stored scale: in a
        // window 512 wide showing 1024 points, x = 100 becomes 200. A zero size gives 0 instead of
        // a division by zero.
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const Size s = Backend::screenSize();
        return {w > 0 ? x * s.width / w : 0, h > 0 ? y * s.height / h : 0};
    }

    // Gives the app's number for an SDL finger. Numbers are not reused: after 1000 and 1001 the
    // next touch is 1002, even if SDL repeats an id. Without create, an unknown finger gives 0.
    std::uint64_t fingerNumber(SDL_FingerID id, bool create) {
        for (auto& [sdl, ours] : fingers)
            if (sdl == id)
                return ours;
        if (!create)
            return 0;
        fingers.emplace_back(id, nextFinger);
        return nextFinger++;
    }
    // Called once the finger is lifted, so that a repeated SDL id starts a new touch with a new
    // number.
    void forgetFinger(SDL_FingerID id) {
        fingers.erase(std::remove_if(fingers.begin(), fingers.end(), [&](const auto& f) { return f.first == id; }),
                      fingers.end());
    }
};

DesktopBackend::DesktopBackend() : DesktopBackend(Options{}) {}

DesktopBackend::DesktopBackend(Options options) : m(std::make_unique<Impl>()) {
    m->options = std::move(options);
}

DesktopBackend::~DesktopBackend() {
    m->close();
}

bool DesktopBackend::isOpen() const {
    return m->window != nullptr;
}

namespace {

// Looks only at whether a display is named, without contacting it; a variable set to an empty
// value counts as unset. open() needs no more than this, while displayProblem() goes on to ask the
// display.
std::string desktopBackendNamedDisplayProblem() {
    const auto envSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER"))
        return {};
    return "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

} // namespace

std::string DesktopBackend::displayProblem() {
    if (std::string problem = desktopBackendNamedDisplayProblem(); !problem.empty())
        return problem;
    // A driver the user named is theirs to answer for.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver)
        return {};
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A silent Wayland display does not settle it: an X display may be named as well, and is tried
    // next.
    if (wayland && *wayland && waylandDisplayAnswers(wayland))
        return {};
    const char* x = std::getenv("DISPLAY");
    // wayland cannot be null here: some display was named, and both SDL_VIDEODRIVER and DISPLAY
    // have been ruled out.
    if (!x || !*x)
        return "cannot open a window: the display WAYLAND_DISPLAY=" + std::string(wayland) +
               " cannot be reached (no compositor listens there)";
    // May receive a descriptor from the query; only the answer matters here, so it is closed
    // straight away.
    int held = -1;
    const XAnswer answer =
        askXServer(x, std::chrono::steady_clock::now() + std::chrono::seconds(kDisplayAnswerSeconds), &held);
    if (held >= 0)
        ::close(held);
    switch (answer) {
    case XAnswer::Answered:
        return {};
    case XAnswer::Silent:
        return "cannot open a window: the display DISPLAY=" + std::string(x) + " did not answer within " +
               std::to_string(kDisplayAnswerSeconds) + " s";
    case XAnswer::NoServer:
        break;
    }
    return "cannot open a window: the display DISPLAY=" + std::string(x) +
           " cannot be reached (no X server answers there)";
}

// Opening an open window succeeds and changes nothing. After any failure the object is back in its
// closed state, so open() can be tried again.
bool DesktopBackend::open(std::string* error) {
    if (m->window)
        return true;
    // The message is put together before close(), whose SDL calls could replace the error text.
    const auto fail = [&](const std::string& what) {
        const std::string message = what + ": " + SDL_GetError();
        if (error)
            *error = message;
        m->close();
        return false;
    };
    // Without a display to name, SDL's probe of each driver only adds the display libraries' own
    // complaints (Wayland's "XDG_RUNTIME_DIR is invalid") in front of ours.
    if (const std::string problem = desktopBackendNamedDisplayProblem(); !problem.empty()) {
        if (error)
            *error = problem;
        return false;
    }
    // The app itself decides about the screen saver (Application::setIdleTimerDisabled).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail("cannot open a window: no display");
    // Noted at once, so that every failure from here on also shuts the video subsystem down again.
    m->videoInit = true;
    // Without a display SDL falls back to drivers that show nothing; only take them when asked for.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    // An invisible driver passes only if SDL_VIDEODRIVER names that very one. SDL_SetError()
    // supplies the reason that fail() appends.
    if ((driver == "offscreen" || driver == "dummy") && !(requested && driver == requested)) {
        SDL_SetError("only the invisible '%s' video driver is available", driver.c_str());
        return fail("cannot open a window: no display");
    }

    const Size screen = screenSize();
    double scale = m->options.windowScale;
    // Fits the window into 95% of the usable area, never enlarging it. A 768 x 1024 screen on a
    // usable 1280 x 720 gives min(1, 1.58, 0.668) = 0.668, a window of 513 x 684. If the display's
    // size is not available, the scale stays 1.
    if (scale <= 0) {
        scale = 1;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
            scale = std::min({1.0, usable.w * 0.95 / screen.width, usable.h * 0.95 / screen.height});
    }
    m->scale = scale;
    const int w = std::max(1, int(std::lround(screen.width * scale)));
    const int h = std::max(1, int(std::lround(screen.height * scale)));
    m->window = SDL_CreateWindow(m->options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                 SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m->window)
        return fail("cannot open a window");
    m->renderer = SDL_CreateRenderer(m->window, -1, SDL_RENDERER_ACCELERATED);
    // Without an accelerated renderer, SDL's software one still shows the same picture.
    if (!m->renderer)
        m->renderer = SDL_CreateRenderer(m->window, -1, SDL_RENDERER_SOFTWARE);
    if (!m->renderer)
        return fail("cannot draw into the window");
    // On a high-density display the output has more pixels than the window has units; canvas and
    // texture use the output's pixels so the picture stays sharp.
    if (SDL_GetRendererOutputSize(m->renderer, &m->pixelWidth, &m->pixelHeight) != 0)
        SDL_GetWindowSize(m->window, &m->pixelWidth, &m->pixelHeight);
    // Cairo's ARGB32 is SDL's ARGB8888 on every machine (both are native-endian 32-bit words).
    m->texture = SDL_CreateTexture(m->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, m->pixelWidth,
                                   m->pixelHeight);
    if (!m->texture)
        return fail("cannot draw into the window");
    // Each frame replaces the window's contents outright, so its alpha plays no part.
    SDL_SetTextureBlendMode(m->texture, SDL_BLENDMODE_NONE);
    m->wakeEvent = SDL_RegisterEvents(1);
    // SDL answers Uint32(-1) when it has no event numbers left.
    if (m->wakeEvent == Uint32(-1))
        return fail("cannot receive wake-up events");
    // Posts from any thread wake SDL's wait; one pushed event at a time is enough.
    const Uint32 wakeEvent = m->wakeEvent;
    auto pending = m->wakePending;
    // Runs on whichever thread posts, so it captures only the event number and the shared flag,
    // not the backend. If the flag was already set, an event is waiting and will wake the loop for
    // this post too.
    RunLoop::main().setWakeHandler([wakeEvent, pending] {
        if (pending->exchange(true))
            return;
        SDL_Event e{};
        e.type = wakeEvent;
        SDL_PushEvent(&e);
    });
    m->needsRedraw = true;
    // Matches the starting value of idleTimerDisabled, from which runOnce() tracks changes.
    SDL_EnableScreenSaver();
    return true;
}

double DesktopBackend::windowScale() const {
    return m->scale;
}

Size DesktopBackend::windowPixelSize() const {
    return {double(m->pixelWidth), double(m->pixelHeight)};
}

std::shared_ptr<Image> DesktopBackend::renderScreen() {
    if (!m->window)
        return nullptr;
    const Size screen = screenSize();
    // Pixels per screen point, from the real output width: 1026 pixels for 768 points give about
    // 1.336.
    Canvas canvas(m->pixelWidth, m->pixelHeight, m->pixelWidth / screen.width);
    // Taken before drawing, so that a change made while drawing still differs afterwards and
    // brings another frame.
    m->drawnGeneration = View::displayGeneration();
    drawScreen(canvas);
    SDL_UpdateTexture(m->texture, nullptr, canvas.pixels(), canvas.stride());
    SDL_RenderClear(m->renderer);
    SDL_RenderCopy(m->renderer, m->texture, nullptr, nullptr);
    SDL_RenderPresent(m->renderer);
    m->needsRedraw = false;
    return canvas.makeImage();
}

std::shared_ptr<Image> DesktopBackend::readWindowPixels() {
    if (!m->window)
        return nullptr;
    // The back buffer is undefined after a present: draw the last frame again and read it.
    SDL_RenderClear(m->renderer);
    SDL_RenderCopy(m->renderer, m->texture, nullptr, nullptr);
    std::vector<std::uint8_t> pixels(std::size_t(m->pixelWidth) * m->pixelHeight * 4);
    const bool ok =
        SDL_RenderReadPixels(m->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), m->pixelWidth * 4) == 0;
    // Presented again whether or not the read worked, so the window goes on showing the last
    // frame.
    SDL_RenderPresent(m->renderer);
    if (!ok)
        return nullptr;
    for (std::size_t i = 3; i < pixels.size(); i += 4) // the window has no alpha channel: it is opaque
        pixels[i] = 255;
    return Image::fromPixels(m->pixelWidth, m->pixelHeight, std::move(pixels), m->pixelWidth / screenSize().width);
}

// The pushed event ends a wait in progress; without it the loop would notice the flag only when
// the wait ran out.
void DesktopBackend::quit() {
    m->quit = true;
    if (m->window) {
        SDL_Event e{};
        e.type = m->wakeEvent;
        SDL_PushEvent(&e);
    }
}

void DesktopBackend::requestStopFromSignal(int signal) {
    // Does nothing but store into the atomic, as a signal handler may do little else. Zero means
    // no stop was asked for, so a number that is not positive is recorded as SIGINT.
    s_desktopBackendStopSignal = signal > 0 ? signal : SIGINT;
}

int DesktopBackend::stopSignal() {
    return s_desktopBackendStopSignal;
}

int DesktopBackend::run() {
    if (!m->window)
        return 1;
    // Forgets a quit() made before the loop started. The stop signal, in contrast, is not cleared,
    // so a later run() ends at once.
    m->quit = false;
    // A signal that came before the loop started still stops it.
    while (!m->quit && !s_desktopBackendStopSignal)
        runOnce(0.5);
    return 0;
}

void DesktopBackend::runOnce(double maxWaitSeconds) {
    if (!m->window)
        return;
    RunLoop& loop = RunLoop::main();
    Application& app = Application::shared();

    // Handles one event. Anything that changes the picture only sets needsRedraw or alters views;
    // the drawing itself waits until the end of the turn.
    auto handle = [&](const SDL_Event& e) {
        // The number is given out at run time and so cannot be a case label.
        if (e.type == m->wakeEvent) {
            // Cleared before the run loop runs its tasks, so a post that arrives from now on
            // queues a fresh event and is not missed.
            m->wakePending->store(false);
            return;
        }
        switch (e.type) {
        case SDL_QUIT:
            app.terminate();
            m->quit = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                app.terminate();
                m->quit = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                app.becomeActive();
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                app.resignActive();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                app.enterBackground();
                break;
            // The app is brought to the foreground before it becomes active, and the window's
            // contents are drawn anew.
            case SDL_WINDOWEVENT_RESTORED:
                app.enterForeground();
                app.becomeActive();
                m->needsRedraw = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                m->needsRedraw = true;
                break;
            default:
                break;
            }
            break;
        case SDL_APP_LOWMEMORY:
            app.receiveMemoryWarning();
            break;
        case SDL_AUDIODEVICEADDED:
            if (!e.adevice.iscapture) {
                // With two devices at the start, the notice for index 0 finds -1 and sets the
                // count to 2, and index 1 is below it, so neither is a change. One plugged in
                // later has index 2 and is reported.
                const bool plugged = m->knownOutputDevices >= 0 && int(e.adevice.which) >= m->knownOutputDevices;
                m->knownOutputDevices = std::max(SDL_GetNumAudioDevices(0), int(e.adevice.which) + 1);
                if (plugged)
                    AudioSession::shared().simulateRouteChange(AudioSession::kRouteChangeReasonNewDeviceAvailable);
            }
            break;
        case SDL_AUDIODEVICEREMOVED:
            // SDL tells only of devices we opened: the speaker we play through went away.
            if (!e.adevice.iscapture) {
                // SDL may answer -1 when it cannot list the devices; limiting that to 0 keeps it
                // apart from the state before the first notice.
                m->knownOutputDevices = std::max(0, SDL_GetNumAudioDevices(0));
                AudioSession::shared().simulateRouteChange(AudioSession::kRouteChangeReasonOldDeviceUnavailable);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL also makes mouse events out of touches. Those are skipped, since the finger
            // events below already deliver them and each touch would count twice.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                m->mouseDown = true;
                app.sendTouch(kMouseFinger, TouchPhase::Began, m->toScreen(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            // Movement counts only while the button is held; a touch screen has no hovering.
            if (e.motion.which != SDL_TOUCH_MOUSEID && m->mouseDown)
                app.sendTouch(kMouseFinger, TouchPhase::Moved, m->toScreen(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            // A release whose press was not seen here is ignored, so the app gets no Ended without
            // a Began.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && m->mouseDown) {
                m->mouseDown = false;
                app.sendTouch(kMouseFinger, TouchPhase::Ended, m->toScreen(e.button.x, e.button.y));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window: 0.5 across a screen 768
            // points wide is 384.
            const Size s = screenSize();
            const Point p{e.tfinger.x * s.width, e.tfinger.y * s.height};
            // Only a press creates a number. Motion or release of an unknown finger gets 0 and is
            // dropped.
            if (e.type == SDL_FINGERDOWN) {
                app.sendTouch(m->fingerNumber(e.tfinger.fingerId, true), TouchPhase::Began, p);
            } else if (const auto finger = m->fingerNumber(e.tfinger.fingerId, false)) {
                const bool up = e.type == SDL_FINGERUP;
                app.sendTouch(finger, up ? TouchPhase::Ended : TouchPhase::Moved, p);
                if (up)
                    m->forgetFinger(e.tfinger.fingerId);
            }
            break;
        }
        default:
            break;
        }
    };

    // The wait is the shortest of the caller's limit, a 60th of a second while something animates,
    // and the time to the next timer: a limit of 0.5 s with a timer due in 0.1 s waits 0.1 s.
    double wait = std::max(0.0, maxWaitSeconds);
    if (View::anyAnimationsRunning())
        wait = std::min(wait, 1.0 / 60);
    // A negative time means that no timer is set.
    const double fire = loop.nextFireTime();
    if (fire >= 0) {
        // Taking the later of the two times keeps the clock from running backwards when a timer is
        // already overdue.
        if (ManualClock* manual = loop.manualClock()) {
            // Virtual time does not pass by waiting: move it to the next timer, as RunLoop::run does.
            manual->set(std::max(loop.now(), fire));
            wait = 0;
        } else {
            wait = std::min(wait, std::max(0.0, fire - loop.now()));
        }
    }
    SDL_Event e;
    // Rounded up, so that a wait under a millisecond does not become 0 and spin, and the loop does
    // not wake just short of a timer. The rest of the queue is then emptied, so a burst of events
    // costs one redraw.
    if (SDL_WaitEventTimeout(&e, int(std::ceil(wait * 1000))) == 1) {
        handle(e);
        while (!m->quit && SDL_PollEvent(&e) == 1)
            handle(e);
    }
    // Once the app is ending, no more tasks or timers run and nothing is drawn.
    if (m->quit)
        return;
    // Runs after the events and before the redraw test, so that what tasks and timers change is
    // shown in the same turn.
    loop.runOnce();
    if (app.isIdleTimerDisabled() != m->idleTimerDisabled) {
        m->idleTimerDisabled = app.isIdleTimerDisabled();
        if (m->idleTimerDisabled)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    // quit is tested again because a task or timer may just have called quit().
    if (!m->quit && (m->needsRedraw || View::anyAnimationsRunning() || View::displayGeneration() != m->drawnGeneration))
        renderScreen();
}

} // namespace pf

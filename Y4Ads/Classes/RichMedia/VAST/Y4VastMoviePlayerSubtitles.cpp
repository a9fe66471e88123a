// Y4VastMoviePlayer: SRT subtitles of gallery videos.
#include "Platform/Core/Device.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTControls.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastTimers.h"
#include "Y4Marketing/Classes/Events/Y4MediaGoogleAnalytics.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"

namespace {

constexpr double kSideMargin = 15;
constexpr double kBottomMargin = 10;

// Reads up to the delimiter (or to the end) after skipping blanks and line breaks, and moves past
// what it read (not past the delimiter).
std::string readUpTo(const std::string& text, std::size_t& pos, const std::string& delimiter) {
    pos = text.find_first_not_of(" \t\r\n", pos);
    if (pos == std::string::npos) {
        pos = text.size();
        return {};
    }
    std::size_t end = text.find(delimiter, pos);
    if (end == std::string::npos)
        end = text.size();
    std::string out = text.substr(pos, end - pos);
    pos = end;
    return out;
}

// Line breaks inside the text stay; those around it (the file's last line end) would show as an
// empty line.
std::string trimCueText(const std::string& s) {
    const char* blank = " \t\r\n";
    const auto first = s.find_first_not_of(blank);
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blank) - first + 1);
}

// Reads an integer after skipping blanks; 0 when there is none or it is past long's range (its
// digits are still read).
long vastMoviePlayerSubtitlesReadInt(const std::string& s, std::size_t& pos, bool& ok) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r'))
        ++pos;
    std::size_t start = pos;
    if (pos < s.size() && (s[pos] == '-' || s[pos] == '+'))
        ++pos;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])))
        ++pos;
    if (pos == start || (pos == start + 1 && !std::isdigit(static_cast<unsigned char>(s[start])))) {
        pos = start;
        ok = false;
        return 0;
    }
    return pf::integerFromText<long>(std::string_view(s).substr(start, pos - start)).value_or(0);
}

// Removes the cue's tags: an opening '<', '{' or '|' up to the next '>', '}' or '|', with no '^'
// before it. One pass: an opening without such a closer leaves everything up to the next stop
// character as it is, since every opening in between would end at that same stop.
std::string vastMoviePlayerSubtitlesRemoveTags(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '<' && c != '{' && c != '|') {
            out += c;
            ++i;
            continue;
        }
        const std::size_t stop = text.find_first_of(">|^}", i + 1);
        if (stop == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        if (text[stop] == '^')
            out.append(text, i, stop - i);
        i = text[stop] == '^' ? stop : stop + 1;
    }
    return out;
}

// The first line end at or after `from`, and its length in bytes; none past the text's end. Every
// line end the label's layout starts a new line at counts (LF, CR, CR LF as one, the line and
// paragraph separators U+2028 and U+2029), and the other breaks Unicode makes mandatory (NEL U+0085,
// VT, FF), which this layout draws on the line but another version of it may not: no cue is drawn in
// more lines than the cut allows.
std::size_t vastMoviePlayerSubtitlesLineEnd(const std::string& text, std::size_t from, std::size_t& length) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const auto byte = [&](std::size_t at) { return at < text.size() ? static_cast<unsigned char>(text[at]) : 0; };
        length = 0;
        if (byte(i) == '\n' || byte(i) == '\v' || byte(i) == '\f')
            length = 1;
        else if (byte(i) == '\r')
            length = byte(i + 1) == '\n' ? 2 : 1;
        else if (byte(i) == 0xC2 && byte(i + 1) == 0x85)
            length = 2;
        else if (byte(i) == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9))
            length = 3;
        if (length > 0)
            return i;
    }
    return std::string::npos;
}

// A cue's text cut to what a screen can show: its first lines, then its first bytes (at a character's
// start). Says whether anything went.
bool vastMoviePlayerSubtitlesBoundCue(std::string& text) {
    const std::size_t before = text.size();
    std::size_t lineEnd = std::string::npos, from = 0, length = 0;
    for (int line = 0; line < Y4VastMoviePlayer::kMaxSubtitleCueLines; ++line) {
        if ((lineEnd = vastMoviePlayerSubtitlesLineEnd(text, from, length)) == std::string::npos)
            break;
        from = lineEnd + length;
    }
    if (lineEnd != std::string::npos)
        text.resize(lineEnd);
    if (text.size() > Y4VastMoviePlayer::kMaxSubtitleCueBytes) {
        std::size_t cut = Y4VastMoviePlayer::kMaxSubtitleCueBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text.size() != before;
}

} // namespace

double Y4VastMoviePlayer::timeFromString(const std::string& text) {
    std::size_t pos = 0;
    bool ok = true;
    long parts[4] = {0, 0, 0, 0};
    const char separators[3] = {':', ':', ','};
    for (int i = 0; i < 4 && ok; ++i) {
        parts[i] = vastMoviePlayerSubtitlesReadInt(text, pos, ok);
        if (!ok) {
            parts[i] = 0;
            break;
        }
        if (i < 3) {
            if (pos < text.size() && text[pos] == separators[i])
                ++pos;
            else
                break;
        }
    }
    return parts[0] * 3600.0 + parts[1] * 60.0 + parts[2] + parts[3] / 1000.0;
}

void Y4VastMoviePlayer::parseStringParsed(const std::string& file,
                                          const std::function<void(bool, const std::optional<pf::Error>&)>& parsed) {
    m_subtitlesParts.clear();
    m_shownSubtitle.reset();
    std::string dropped;
    const std::string cut = file.size() > kMaxSubtitleFileBytes ? file.substr(0, kMaxSubtitleFileBytes) : std::string();
    const std::string& srt = file.size() > kMaxSubtitleFileBytes ? cut : file;
    if (!cut.empty())
        dropped = "all past its first " + std::to_string(kMaxSubtitleFileBytes) + " bytes";
    std::size_t pos = 0;
    bool cueCut = false;
    while (srt.find_first_not_of(" \t\r\n", pos) != std::string::npos) {
        if (m_subtitlesParts.size() >= kMaxSubtitleCues) {
            dropped = "the cues past its first " + std::to_string(kMaxSubtitleCues);
            break;
        }
        Y4VastSubtitleCue cue;
        cue.index = readUpTo(srt, pos, "\n");
        const std::string start = readUpTo(srt, pos, " --> ");
        if (srt.compare(pos, 4, " -->") == 0)
            pos += 4;
        else if (srt.compare(pos, 3, "-->") == 0)
            pos += 3;
        const std::string end = readUpTo(srt, pos, "\n");
        cue.text = vastMoviePlayerSubtitlesRemoveTags(trimCueText(readUpTo(srt, pos, "\n\n")));
        cueCut = vastMoviePlayerSubtitlesBoundCue(cue.text) || cueCut;
        cue.start = timeFromString(start);
        cue.end = timeFromString(end);
        m_subtitlesParts[cue.index] = std::move(cue);
    }
    if (cueCut)
        dropped += std::string(dropped.empty() ? "" : "; ") + "cue text past " + std::to_string(kMaxSubtitleCueLines) +
                   " lines or " + std::to_string(kMaxSubtitleCueBytes) + " bytes";
    if (!dropped.empty())
        pf::Log::warning("Y4VastMoviePlayer: the subtitle track holds more than a screen shows; dropped " + dropped);
    if (parsed)
        parsed(true, std::nullopt);
}

void Y4VastMoviePlayer::fetchSubtitles(const std::string& url) {
    eventForSubtitles(true);
    invalidateSubtitleTimer();
    m_req = Y4AsyncHttpRequest::initWithStringURL(url);
    m_req->setDoNotAutoreleaseInCallback(true);
    std::weak_ptr<Y4VastMoviePlayer> weak = weak_from_this();
    m_req->setCallbackSelector([weak](Y4AsyncHttpRequest& request) {
        if (auto self = weak.lock())
            self->gotSubtitlesFromCDN(request);
    });
    m_req->setIsContentTypeJSON(false);
    m_req->sendRequest();
}

void Y4VastMoviePlayer::gotSubtitlesFromCDN(Y4AsyncHttpRequest& request) {
    auto keep = shared_from_this();
    if (request.isHTTPSuccess() && !request.httpError()) {
        const auto& data = request.receivedData();
        const std::string text = data ? std::string(data->begin(), data->end()) : std::string();
        openWithSRTStringCompletionFailure(
            text,
            [this](bool) {
                if (m_controls && m_controls->isHidden() && !m_controlsHidden)
                    m_controls->showControls();
                updateLabelConstraints(m_controls ? Y4VASTControls::kBarHeight : 0);
                showSubtitles(true);
                if (!m_blockVideoPlay && m_avPlayer)
                    m_avPlayer->play();
            },
            [this](const pf::Error&) {
                if (!m_blockVideoPlay && m_avPlayer)
                    m_avPlayer->play();
            });
    }
    m_req.reset();
}

void Y4VastMoviePlayer::openWithSRTStringCompletionFailure(const std::string& srt,
                                                           const std::function<void(bool)>& completion,
                                                           const std::function<void(const pf::Error&)>& failure) {
    if (!m_subtitleLabel) {
        m_subtitleLabel = pf::View::make<pf::Label>();
        m_subtitleLabel->setFont(pf::Font::boldSystemFont(pf::Device::isPad() ? 30 : 15));
        m_subtitleLabel->setTextColor(pf::Color::white());
        m_subtitleLabel->setBackgroundColor(pf::Color::clear());
        m_subtitleLabel->setNumberOfLines(0);
        m_subtitleLabel->setTextAlignment(pf::TextAlignment::Center);
        m_subtitleLabel->setShadowColor(pf::Color::black(0.9));
        m_subtitleLabel->setShadowOffset(pf::Size(6, 6));
        m_subtitleLabel->setShadowBlur(4);
        if (auto view = playerView())
            view->addSubview(m_subtitleLabel);
        updateLabelConstraints();
    }
    parseStringParsed(srt, [&](bool ok, const std::optional<pf::Error>& error) {
        if (!ok) {
            if (failure)
                failure(error.value_or(pf::Error{"Y4VastMoviePlayer", 1, "subtitles could not be read"}));
            return;
        }
        if (!completion)
            return;
        m_subtitleTimer =
            vastScheduleTimer(shared_from_this(), kSubtitleRefresh, true, &Y4VastMoviePlayer::searchAndShowSubtitle);
        searchAndShowSubtitle();
        completion(true);
    });
}

void Y4VastMoviePlayer::searchAndShowSubtitle() {
    showSubtitleAt(m_avPlayer && m_avPlayer->hasItem() ? m_avPlayer->currentTime() : 0);
}

void Y4VastMoviePlayer::showSubtitleAt(double position) {
    const Y4VastSubtitleCue* shown = nullptr;
    for (const auto& [index, cue] : m_subtitlesParts)
        if (position >= cue.start && position <= cue.end)
            shown = &cue;
    if (!m_subtitleLabel)
        return;
    // Laying a cue out is the refresh's only real cost: once a cue (or a new size of the player's view,
    // full screen), not once a second.
    if (m_shownSubtitle == shown) {
        if (const auto view = m_subtitleLabel->superview(); shown && view && view->bounds().size != m_subtitlePlacedIn)
            updateLabelConstraints();
        return;
    }
    m_shownSubtitle = shown;
    if (shown) {
        m_subtitleLabel->setText(shown->text);
        updateLabelConstraints();
    } else {
        m_subtitleLabel->setText("");
    }
}

void Y4VastMoviePlayer::invalidateSubtitleTimer() {
    vastStopTimer(m_subtitleTimer);
}

void Y4VastMoviePlayer::showSubtitles(bool show) {
    if (m_subtitleLabel)
        m_subtitleLabel->setHidden(!show);
}

void Y4VastMoviePlayer::updateLabelConstraints(double offset) {
    if (!m_subtitleLabel)
        return;
    m_controlsOffset = offset;
    updateLabelConstraints();
}

void Y4VastMoviePlayer::updateLabelConstraints() {
    auto view = m_subtitleLabel ? m_subtitleLabel->superview() : nullptr;
    if (!view)
        return;
    m_subtitleBottom = m_controlsOffset != 0 ? m_controlsOffset + kBottomMargin : kBottomMargin;
    m_horizontalConstraints = {"H:|-(15)-[weakSubtitleLabel]-(15)-|"};
    m_verticalConstraints = {"V:[weakSubtitleLabel]-(controlsHeight)-|"};
    const pf::Rect bounds = view->bounds();
    m_subtitlePlacedIn = bounds.size;
    const double width = std::max(0.0, bounds.size.width - 2 * kSideMargin);
    const pf::Size fits = m_subtitleLabel->sizeThatFits(pf::Size(width, bounds.size.height));
    m_subtitleLabel->setFrame(
        pf::Rect(kSideMargin, bounds.size.height - m_subtitleBottom - fits.height, width, fits.height));
}

void Y4VastMoviePlayer::setSubtitles(const std::optional<std::string>& languageKey) {
    if (auto d = delegate())
        d->subtitlesChanged(languageKey);
}

void Y4VastMoviePlayer::eventForSubtitles(bool on) {
    if (!m_isPlayingAd)
        Y4MediaGoogleAnalytics::reportGAEventForVideoWithVideoContainer(on ? "subtitles_on" : "subtitles_off",
                                                                        m_videoContainer);
}

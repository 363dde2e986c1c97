#pragma once
// What every piece of the onboarding window shares: the context the pieces are built
// with (the model they draw and the services they call), the clip player that shows the
// pet's movies, the redraw clock of the two idly moving pictures, and the window's paint
// constants.
//
// Main actor only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class MacOnboardingRootModel;
class OnboardingFooterModel;
class MovieItem;
class MoviePlayer;
class MovieService;
class PointerState;
class ReduceMotionSetting;
struct OnboardingFooterServices;

// ---------------------------------------------------------------------------------------
// Context

// Finds a movie of the application bundle by name and extension ("mp4", "mov"); nullopt
// when the bundle has no such file.
using OnboardingClipLookup =
    std::function<std::optional<std::filesystem::path>(std::string_view name, std::string_view extension)>;
// A picture of the bundle by asset name; a null pixmap when there is none.
using OnboardingPictureLookup = std::function<QPixmap(std::string_view name)>;

// The services the window's pieces use, as the application hands them in. Every member
// may be missing: without movies every clip counts as a missing file, without pictures
// the pieces draw their plain fallbacks, without a pointer no button or modifier is down,
// without a reduce-motion setting motion is allowed, without a cue player nothing is
// felt, without a wall clock the run loop's is used.
struct OnboardingViewServices {
    RunLoop* runLoop = nullptr;  // required
    MovieService* movies = nullptr;
    OnboardingClipLookup clipFile;
    OnboardingPictureLookup picture;
    const ReduceMotionSetting* reduceMotion = nullptr;
    PointerState* pointer = nullptr;
    // Plays a cue of the pet's cue table by its raw name (force skips the spacing rule).
    std::function<void(std::string_view cue, bool force)> playCue;
    // Milliseconds since 1970 for the idle wobbles.
    std::function<std::int64_t()> wallClockMillis;
    // Records one "onboarding_step" usage event.
    std::function<void(std::string_view step, std::string_view action, bool replay)> trackStep;
    // Whether this application is the active one.
    std::function<bool()> applicationIsActive;
    // The press feel of the kit's squish buttons.
    PaperFeedback* feedback = nullptr;
    // The footers' own services (launch at login, the reminder choice, web pages).
    const OnboardingFooterServices* footer = nullptr;
};

// What a maker of the window's pieces is given: the model the piece draws and forwards its
// gestures to, and the services. Lives as long as the root view.
struct OnboardingViewContext {
    MacOnboardingRootModel& model;
    RunLoop& runLoop;
    MovieService* movies = nullptr;
    OnboardingClipLookup clipFile;
    OnboardingPictureLookup picture;
    const ReduceMotionSetting* reduceMotion = nullptr;
    PointerState* pointer = nullptr;
    std::function<void(std::string_view cue, bool force)> playCue;
    std::function<std::int64_t()> wallClockMillis;
    PaperFeedback* feedback = nullptr;
    const OnboardingFooterServices* footer = nullptr;
    // The footers' choices, kept across the footers of the acts (the root view owns it
    // when there are footer services).
    OnboardingFooterModel* footerModel = nullptr;

    static OnboardingViewContext make(MacOnboardingRootModel& model, const OnboardingViewServices& services);

    // The desktop's reduce-motion preference now (false without a setting).
    bool reducesMotion() const;
    // The wall clock now.
    std::int64_t nowMillis() const;
    // The bundle's picture, or a null pixmap.
    QPixmap pictureNamed(std::string_view name) const;
    // The paper kit's environment for squish buttons and springs.
    PaperEnvironment paperEnvironment() const;
    // Plays a cue when there is a player.
    void cue(std::string_view name, bool force = true) const;
};

// ---------------------------------------------------------------------------------------
// Clip player

// What a clip view plays. A new play token (re)starts playback; equal tokens do nothing.
struct OnboardingClipValue {
    std::string resourceName;            // file name in the bundle, without extension
    std::string fileExtension = "mov";   // "mp4" fills its frame (cropping), others fit whole
    bool loop = false;                   // a whole clip starts again at its end
    float playbackRate = 1;
    std::optional<double> segmentStart;  // seconds; either absent: the whole clip
    std::optional<double> segmentEnd;
    int playToken = 0;
    // Called once per token when its play is done (the newest callback handed in is the one
    // called). Never for a looping whole clip or a still frame.
    std::function<void()> onSegmentDone;
};

// A widget that plays one bundle movie at a time, as the acts describe it with
// OnboardingClipValue. A new file is loaded paused on its first frame; a new token plays
// the whole clip, or seeks exactly to the segment's start and plays at the rate for the
// segment's length (at least 0.14 s, the rate counting as at least 0.25), then pauses on
// the last frame and calls back. A segment that ends at or before its start holds its
// start frame. A missing or unreadable file calls back 0.6 s after each new token.
// Transparent wherever the movie has no picture; takes no pointer events.
class OnboardingVideoLayerView final : public QWidget {
public:
    static constexpr double kMinimumSegmentSeconds = 0.14;
    static constexpr double kMinimumRateForLength = 0.25;
    static constexpr double kMissingFileDoneSeconds = 0.6;

    OnboardingVideoLayerView(RunLoop& runLoop, MovieService* movies, OnboardingClipLookup clipFile,
                             QWidget* parent = nullptr);
    OnboardingVideoLayerView(const OnboardingViewContext& context, QWidget* parent = nullptr);
    ~OnboardingVideoLayerView() override;

    void apply(const OnboardingClipValue& value);

    // What it holds, for the pieces that place it and for tests.
    const std::string& currentKey() const { return currentKey_; }
    int lastToken() const { return lastToken_; }
    bool fillsFrame() const { return fillsFrame_; }
    // The player of the current file; null while the file is missing.
    const std::shared_ptr<MoviePlayer>& player() const { return player_; }
    // True once the current file's movie is in the player.
    bool movieLoaded() const { return loaded_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Load { none, opening, loaded, failed };
    void teardownPlayer();
    void startToken();
    void startSegment(int token, double seconds);
    void fireDone(int token);
    void scheduleMissingDone(int token);
    void itemEnded();

    RunLoop& runLoop_;
    MovieService* movies_;
    OnboardingClipLookup clipFile_;
    std::shared_ptr<OnboardingVideoLayerView*> self_;

    OnboardingClipValue value_;
    std::shared_ptr<MoviePlayer> player_;
    std::string currentKey_;
    Load load_ = Load::none;
    bool loaded_ = false;
    bool fillsFrame_ = false;
    bool loopAtEnd_ = false;
    float rateAtEnd_ = 1;
    int lastToken_ = -1;
    int firedDoneToken_ = -1;
    bool tokenWaitsForLoad_ = false;
    std::uint64_t loadGeneration_ = 0;
    Subscription endObserver_;
    Subscription frameObserver_;
    TimerHandle stopTimer_;
    std::function<void()> latestOnSegmentDone_;
};

// ---------------------------------------------------------------------------------------
// Redraw clock

// Ticks about 60 times a second on the run loop while running, handing the wall clock's
// time and whether the clock is paused to `tick`. Pausing stops the ticks after one last
// tick with paused = true (so the picture settles in its still pose); resuming ticks at
// once and then on every frame.
class OnboardingRedrawClock {
public:
    static constexpr double kIntervalSeconds = 1.0 / 60;
    using Tick = std::function<void(std::int64_t epochMillis, bool paused)>;

    OnboardingRedrawClock(RunLoop& runLoop, std::function<std::int64_t()> wallClockMillis, Tick tick);
    ~OnboardingRedrawClock();
    OnboardingRedrawClock(const OnboardingRedrawClock&) = delete;
    OnboardingRedrawClock& operator=(const OnboardingRedrawClock&) = delete;

    // Starts paused or running (ticking once either way).
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    bool started() const { return started_; }

private:
    void fire();

    RunLoop& runLoop_;
    std::function<std::int64_t()> wallClockMillis_;
    Tick tick_;
    bool paused_ = true;
    bool started_ = false;
    TimerHandle timer_;
};

// ---------------------------------------------------------------------------------------
// Paint constants

namespace OnboardingInk {
inline constexpr PaperColor ink{28, 23, 20};
inline constexpr PaperColor mutedBrown{92, 74, 58};
inline constexpr PaperColor paper{244, 236, 223};
inline constexpr PaperColor backdrop{221, 205, 193};
}  // namespace OnboardingInk

namespace OnboardingFonts {
// The pet's line.
inline constexpr PaperFontSpec line = paperFont(PaperTextStyle::title2, PaperFontWeight::heavy);
// The top bar: the dot, the act title, the back and skip buttons and the step counter.
inline constexpr PaperFontSpec titleDot = paperFont(PaperTextStyle::caption2, PaperFontWeight::regular);
inline constexpr PaperFontSpec actTitle = paperFont(PaperTextStyle::subheadline, PaperFontWeight::bold);
inline constexpr PaperFontSpec topButton = paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
// Other sizes the acts name.
inline constexpr PaperFontSpec caption = paperFont(PaperTextStyle::caption, PaperFontWeight::regular);
inline constexpr PaperFontSpec footnote = paperFont(PaperTextStyle::footnote, PaperFontWeight::regular);
inline constexpr PaperFontSpec subheadline = paperFont(PaperTextStyle::subheadline, PaperFontWeight::regular);
inline constexpr PaperFontSpec headline = paperFont(PaperTextStyle::headline, PaperFontWeight::semibold);
inline constexpr PaperFontSpec body = paperFont(PaperTextStyle::body, PaperFontWeight::regular);
}  // namespace OnboardingFonts

// A paint colour / font of the kit in Qt terms.
QColor onboardingColor(const PaperColor& colour);
QFont onboardingFont(const PaperFontSpec& spec);

}  // namespace nappaw

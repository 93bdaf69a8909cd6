/*
 * Checks the player by driving it as a window would and comparing, entry for entry, the log of
 * sound library calls it causes. Clicks go through a fake window to the player's commands; the
 * recording library adds a line for calls such as load, play and stop, while notices to observers
 * come back as captions or as further lines in that log. The log and the player's state are global
 * and outlive a test, so the fixture resets the recorder first and tests clear the log after
 * start-up, before the clicks they judge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player/main.h"
#include "tests/player/recording_fmod.h"

class TObject;

namespace {

using Calls = std::vector<std::string>;

// Song n is at index n - 1 here and in kTitles, while the player's own arrays count from 1. The
// order is the load order that start-up is held to.
const char* const kPaths[] = {
    "data\\vintu-rost.xm",         "data\\vintu-kraka.xm",   "data\\drm&qef_-_late_train.xm",
    "data\\vintu-snigel.xm",       "data\\dorrum-echo.xm",   "data\\vintu-lada.xm",
    "data\\dorrum-harbour.xm",     "data\\vintu-vinter1.xm", "data\\vtu&qef_-_frostige_tannen.xm",
    "data\\dorrum-fjord.xm",       "data\\vintu-karusell.xm", "data\\dorrum-nightrun.xm",
    "data\\vintu-brasa.xm",
};

// The first title is split after \xE4 because a hex escape takes in every hex digit that follows,
// and the c of "cken" is one.
const char* const kTitles[] = {
    "vintu - rostiga r\xE4"
    "cken",
    "vintu - vita stenen",
    "dorrum/kessifon - late train",
    "vintu - snigeln somnade...",
    "dorrum - miss echo",
    "vintu - bruna ladan",
    "dorrum - harbour gate",
    "vintu - pepparrot",
    "vtu/qef - frostige tannen",
    "dorrum - fjord",
    "vintu - karusell",
    "dorrum - nightrun",
    "vintu - tomtar vid brasan",
};

// The window as the player sees it: its handlers run the player's commands, and its title label
// is one of the player's observers.
class FakeWindow : public Main::TPlayerObserver {
public:
    // Registered for exactly as long as the window lives, so the player is not left with an
    // observer that is gone when the next test builds its own window.
    FakeWindow() { Main::AddObserver(*this); }
    ~FakeWindow() { Main::RemoveObserver(*this); }

    // Keeps every caption in order, not just the latest, so a title shown twice or too early fails
    // a comparison.
    struct Label {
        std::vector<std::string> captions;
    } lblTitle;

    void FormCreate(TObject* /*Sender*/) { Main::StartUp(); }
    void FormDestroy(TObject* /*Sender*/) { Main::ShutDown(); }

    void Click(char command) {
        switch (command) {
            case 'P': Main::Play(); break;
            case 'S': Main::Stop(); break;
            case 'F': Main::Forward(); break;
            case 'B': Main::Back(); break;
            default: FAIL() << "unknown command " << command;
        }
    }

    // Play and stop leave the selection alone and so add no caption, which is why their cases
    // expect an empty list.
    void PlayerChanged(Main::TPlayerChange change) override {
        if (change.selection) {
            lblTitle.captions.push_back(Main::SelectedTitle());
        }
    }
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override { recording_fmod::Reset(); }

    // Starts the player and forgets the start-up calls, so a test sees only what its clicks do.
    void Start() {
        window.FormCreate(nullptr);
        recording_fmod::calls.clear();
        window.lblTitle.captions.clear();
    }

    FakeWindow window;
};

TEST_F(PlayerTest, StartUpInitsLoadsEverySongInOrderAndShowsSongOneWithoutPlaying) {
    // Index 4 is song 5. Its load fails, yet the loads of songs 6 to 13 are still expected after
    // it.
    recording_fmod::failingPaths = {kPaths[4]};
    window.FormCreate(nullptr);

    Calls expected = {"init 44100 32 0"};
    for (const char* path : kPaths) {
        expected.push_back(std::string("load ") + path);
    }
    // Comparing the whole log also proves that start-up plays nothing.
    EXPECT_EQ(recording_fmod::calls, expected);

    EXPECT_EQ(Main::CurrentSong, 1);
    ASSERT_EQ(window.lblTitle.captions, Calls{kTitles[0]});
    // Index 17 follows the 17 characters of "vintu - rostiga r"; the letter must stay the single
    // byte E4, not become a UTF-8 pair.
    EXPECT_EQ(window.lblTitle.captions[0][17], '\xE4');
    for (int n = 1; n <= Main::SongCount; ++n) {
        EXPECT_EQ(Main::SongTitles[n], kTitles[n - 1]) << "song " << n;
        EXPECT_EQ(Main::Songs[n], n == 5 ? nullptr : recording_fmod::HandleOf(n)) << "song " << n;
    }
}

struct CommandCase {
    const char* name;
    std::string clicks;
    Calls expectedCalls;
    int expectedSong;
    Calls expectedCaptions;
    // Clicks that get into position first; what they do is not part of what the case checks.
    std::string setup = {};
};

// Twelve steps in one direction: "stop n, play n±1" each, with the new title each time.
CommandCase Walk(const char* name, int from, int step) {
    // expectedSong starts at the first song and doubles as the running position. From 1 with step
    // +1 the calls run "stop 1", "play 2" up to "stop 12", "play 13", and it ends at 13.
    CommandCase c{name, "", {}, from, {}};
    for (int i = 0; i < 12; ++i) {
        c.clicks += step > 0 ? 'F' : 'B';
        c.expectedCalls.push_back("stop " + std::to_string(c.expectedSong));
        c.expectedSong += step;
        c.expectedCalls.push_back("play " + std::to_string(c.expectedSong));
        c.expectedCaptions.push_back(kTitles[c.expectedSong - 1]);
    }
    return c;
}

TEST_F(PlayerTest, CommandsMakeExactlyTheirCallsAndTitles) {
    const std::string toSong13(12, 'F');
    std::vector<CommandCase> cases = {
        {"play", "P", {"play 1"}, 1, {}},
        {"play twice", "PP", {"play 1", "play 1"}, 1, {}},
        {"stop while nothing plays", "S", {"stop 1"}, 1, {}},
        {"stop then play", "SP", {"stop 1", "play 1"}, 1, {}},
        {"back at song 1 does nothing", "B", {}, 1, {}},
        {"forward without play starts song 2", "F", {"stop 1", "play 2"}, 2, {kTitles[1]}},
        {"stop then forward", "PSF", {"play 1", "stop 1", "stop 1", "play 2"}, 2, {kTitles[1]}},
        {"forward then back", "FB", {"stop 1", "play 2", "stop 2", "play 1"}, 1, {kTitles[1], kTitles[0]}},
        Walk("twelve forwards reach song 13", 1, +1),
    };
    CommandCase atEnd = Walk("forward at song 13 does nothing", 1, +1);
    // The stop logs "stop 13", but the refused forward adds no call and no caption, so only one
    // expected entry is appended.
    atEnd.clicks += "SF";
    atEnd.expectedCalls.push_back("stop 13");
    cases.push_back(atEnd);

    CommandCase backFromEnd = Walk("twelve backs return to song 1", 13, -1);
    backFromEnd.setup = toSong13;
    cases.push_back(backFromEnd);

    // Each case is a full life of the player, from start-up to shutdown, so every one begins at
    // song 1 whatever the case before it selected.
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        recording_fmod::Reset();
        Start();
        for (char command : c.setup) {
            window.Click(command);
        }
        recording_fmod::calls.clear();
        window.lblTitle.captions.clear();
        for (char command : c.clicks) {
            window.Click(command);
        }
        EXPECT_EQ(recording_fmod::calls, c.expectedCalls);
        EXPECT_EQ(Main::CurrentSong, c.expectedSong);
        EXPECT_EQ(window.lblTitle.captions, c.expectedCaptions);
        window.FormDestroy(nullptr);
    }
}

TEST_F(PlayerTest, SongThatDidNotLoadIsSteppedOntoWithItsNullHandle) {
    recording_fmod::failingPaths = {kPaths[1]};
    Start();
    window.Click('P');
    window.Click('F');
    window.Click('P');
    window.Click('F');
    // The forward from song 1 logs "stop 1" and "play null"; the second play gives "play null"
    // again; the next forward gives "stop null" and "play 3". The failed song still shows its
    // title.
    EXPECT_EQ(recording_fmod::calls, (Calls{"play 1", "stop 1", "play null", "play null", "stop null", "play 3"}));
    EXPECT_EQ(window.lblTitle.captions, (Calls{kTitles[1], kTitles[2]}));
}

TEST_F(PlayerTest, ShutdownFreesAllThirteenInOrderWithoutStoppingThenCloses) {
    recording_fmod::failingPaths = {kPaths[6]};
    Start();
    window.Click('F');
    window.Click('F');  // song 3 plays
    recording_fmod::calls.clear();

    window.FormDestroy(nullptr);

    Calls expected;
    for (int n = 1; n <= 13; ++n) {
        expected.push_back(n == 7 ? "free null" : "free " + std::to_string(n));
    }
    expected.push_back("close");
    EXPECT_EQ(recording_fmod::calls, expected);
    // Titles outlive the window; they go only at the program's end.
    EXPECT_EQ(Main::SongTitles[3], kTitles[2]);
    Main::ReleaseSongTitles();
    for (int n = 1; n <= 13; ++n) {
        EXPECT_TRUE(Main::SongTitles[n].empty());
    }
}

// Writes into the library's call log, so that the order against the library's calls shows.
class RecordingObserver : public Main::TPlayerObserver {
public:
    RecordingObserver() { Main::AddObserver(*this); }
    ~RecordingObserver() { Main::RemoveObserver(*this); }
    void PlayerChanged(Main::TPlayerChange change) override {
        // Reads the current song at the moment of the notice, so "observed at song 2" after "play
        // 2" shows that the selection had already moved.
        recording_fmod::calls.push_back("observed at song " + std::to_string(Main::CurrentSong));
        changes.push_back(change);
    }
    std::vector<Main::TPlayerChange> changes;
};

TEST_F(PlayerTest, ObserverHearsOfEachCommandAfterItsCallsButNotOfAStepThatIsRefused) {
    RecordingObserver observer;
    Start();
    window.Click('B');  // refused at song 1
    window.Click('P');
    window.Click('S');
    window.Click('F');
    window.Click('B');
    EXPECT_EQ(recording_fmod::calls,
              (Calls{"play 1", "observed at song 1", "stop 1", "observed at song 1", "stop 1", "play 2",
                     "observed at song 2", "stop 2", "play 1", "observed at song 1"}));

    for (int i = 0; i < 12; ++i) {
        window.Click('F');
    }
    recording_fmod::calls.clear();
    window.Click('F');  // refused at song 13
    EXPECT_EQ(recording_fmod::calls, Calls{});
    window.FormDestroy(nullptr);
    // Counts only the notices, since shutdown also logs its frees and the close.
    EXPECT_EQ(std::count(recording_fmod::calls.begin(), recording_fmod::calls.end(), "observed at song 13"), 0)
        << "shutdown is no transport command";
}

TEST_F(PlayerTest, ObserversLearnWhetherTheSelectionOrOnlyThePlayingChanged) {
    Start();
    RecordingObserver observer;
    const struct {
        char click;
        // The order matters: forward goes to song 2, which gives back somewhere to go and ends at
        // song 1, the song the last notice is expected to name.
        bool selection;
    } cases[] = {{'P', false}, {'S', false}, {'F', true}, {'B', true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.click));
        observer.changes.clear();
        window.Click(c.click);
        ASSERT_EQ(observer.changes.size(), 1u);
        EXPECT_EQ(observer.changes[0].selection, c.selection);
        // True even after a stop: the flag says that the playing state may have changed, not that
        // a song is playing.
        EXPECT_TRUE(observer.changes[0].playing);
    }
    observer.changes.clear();
    recording_fmod::calls.clear();
    Main::PlayingMayHaveChanged();
    ASSERT_EQ(observer.changes.size(), 1u);
    EXPECT_FALSE(observer.changes[0].selection);
    EXPECT_TRUE(observer.changes[0].playing);
    EXPECT_EQ(recording_fmod::calls, (Calls{"observed at song 1"})) << "the notice makes no library call";
}

TEST_F(PlayerTest, OneRuleForTheEndsAnswersTheQuestionAndGuardsTheStep) {
    Start();
    for (int song = 1; song <= Main::SongCount; ++song) {
        SCOPED_TRACE("song " + std::to_string(song));
        ASSERT_EQ(Main::SelectedSong(), song);
        EXPECT_EQ(Main::SelectedTitle(), kTitles[song - 1]);
        EXPECT_EQ(Main::CanGoBack(), song > 1);
        EXPECT_EQ(Main::CanGoForward(), song < Main::SongCount);

        recording_fmod::calls.clear();
        window.Click('B');
        EXPECT_EQ(!recording_fmod::calls.empty(), song > 1);
        // Undoes the step back so that each round gains one song: at 5 it goes to 4, 5, then 6. At
        // song 1 the back was refused, and a forward here would skip a song.
        if (song > 1) {
            window.Click('F');
        }
        recording_fmod::calls.clear();
        window.Click('F');
        EXPECT_EQ(!recording_fmod::calls.empty(), song < Main::SongCount);
    }
    EXPECT_EQ(Main::SelectedSong(), Main::SongCount);
}

TEST_F(PlayerTest, QuestionsAboutTheSelectedSongAreAnsweredByTheLibrary) {
    // Zero means that no song is selected. The variable keeps its value between tests, so it is
    // set by hand.
    Main::CurrentSong = 0;  // as before start-up, also after the tests before this one
    EXPECT_EQ(Main::SelectedSong(), 0);
    EXPECT_EQ(Main::SelectedTitle(), "");
    EXPECT_FALSE(Main::IsPlaying());
    EXPECT_EQ(Main::SelectedPositionMs(), 0);
    EXPECT_EQ(recording_fmod::calls, Calls{}) << "before start-up there is no song to ask about";

    Start();
    recording_fmod::lengthMs = 60000;
    EXPECT_FALSE(Main::IsPlaying());
    window.Click('P');
    EXPECT_TRUE(Main::IsPlaying());
    recording_fmod::timeMs = 150500;
    EXPECT_EQ(Main::SelectedLengthMs(), 60000);
    // 150500 ms is two full passes of 60000 and 30500 into the third.
    EXPECT_EQ(Main::SelectedPositionMs(), 30500) << "the position starts over with each pass";
    recording_fmod::lengthMs = 0;
    EXPECT_EQ(Main::SelectedPositionMs(), 150500) << "a song of unknown length counts on";
    // Forward starts the next song itself, so the player counts as playing without another play
    // click.
    window.Click('F');
    EXPECT_TRUE(Main::IsPlaying());
    window.Click('S');
    EXPECT_FALSE(Main::IsPlaying());
    window.FormDestroy(nullptr);
}

}  // namespace

/*
 * Checks what a door gives when it is opened for the first time. A test loads a small stage,
 * queues the random draws, then runs a cutscene or calls the door directly, and compares the bear,
 * origami and ammo counts with the journal of shown texts. The first draw selects the kind of
 * find, and some kinds take a second draw. Later tests remove parts of the stage references to
 * separate finds that are dropped from finds that count without being shown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "rewards/DoorStageFixture.h"
#include "rewards/ObjectReferenceTemplete.h"

namespace mirewind::test {
namespace {

using engine::LogLevel;
using engine::SystemLanguage;
using Lines = std::vector<std::string>;

TEST_F(DoorStageTest, TheFirstDrawPicksTheFindByItsBand) {
    struct Case {
        std::vector<int> draws;
        int bears;
        int origami;
        int bullets;
        Lines shown;
    };
    // The first draw gives a bear for 0 to 2, origami for 3 to 12 and bullets for 13 to 27, where
    // the second draw is the number of bullets. From 28 up the second draw decides: below 5 plays
    // the scare, so {28, 4} shows "horror" and {28, 5} gives nothing.
    const Case cases[] = {
        {{0}, 1, 0, 0, {"found:Teddy Bear was found."}},
        {{2}, 1, 0, 0, {"found:Teddy Bear was found."}},
        {{3}, 0, 1, 0, {"found:Origami was found."}},
        {{12}, 0, 1, 0, {"found:Origami was found."}},
        {{13, 1}, 0, 0, 1, {"found:1 bullets was found."}},
        {{27, 4}, 0, 0, 4, {"found:4 bullets was found."}},
        {{28, 5}, 0, 0, 0, {}},
        {{28, 4}, 0, 0, 0, {"horror"}},
        {{99, 0}, 0, 0, 0, {"horror"}},
        {{99, 99}, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.draws));
        LoadStage();
        const int ammoBefore = Ammo();
        QueueDraws(c.draws);
        Play("OpenAndLot");
        // One extra value waits behind the queued draws, so a remainder of 1 means neither too few
        // nor too many were taken.
        EXPECT_EQ(DrawsLeft(), 1u) << "each band takes exactly the draws it needs";
        EXPECT_EQ(Bears(), c.bears);
        EXPECT_EQ(Origami(), c.origami);
        EXPECT_EQ(Ammo() - ammoBefore, c.bullets);
        EXPECT_EQ(Shown(), c.shown);
        // The leftover value would otherwise become the first draw of the next case.
        rt.GetRandom().ClearQueued();
    }
}

TEST_F(DoorStageTest, OnlyAJapaneseDeviceReadsTheFindInJapanese) {
    struct Case {
        SystemLanguage device;
        std::vector<int> draws;
        const char* shown;
    };
    // Chinese and Korean devices are here to show that languages other than Japanese fall back to
    // the English text.
    const Case cases[] = {
        {SystemLanguage::Japanese, {1}, "found:くまのぬいぐるみを見つけた。"},
        {SystemLanguage::Japanese, {5}, "found:折り紙を見つけた"},
        {SystemLanguage::Japanese, {20, 3}, "found:3 発の弾丸を見つけた。"},
        {SystemLanguage::English, {20, 3}, "found:3 bullets was found."},
        {SystemLanguage::Chinese, {1}, "found:Teddy Bear was found."},
        {SystemLanguage::Korean, {5}, "found:Origami was found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::Device::LanguageName(c.device));
        rt.GetDevice().SetLanguage(c.device);
        LoadStage();
        QueueDraws(c.draws);
        Play("OpenAndLot");
        EXPECT_EQ(Shown(), Lines{c.shown});
        rt.GetRandom().ClearQueued();
    }
}

TEST_F(DoorStageTest, ADoorDrawsOnceAndOnlyAfterItWasMarkedOpen) {
    LoadStage();
    QueueDraws({0});
    Play("LotOnly");
    // Two values left are the queued 0 and the extra one behind it, so the attempt consumed
    // nothing and the same 0 serves the real opening below.
    EXPECT_EQ(DrawsLeft(), 2u) << "a door never marked open does not draw";
    EXPECT_TRUE(DoorOn("Door").isFirst);

    Play("OpenAndLot");
    EXPECT_EQ(Bears(), 1);
    EXPECT_FALSE(DoorOn("Door").isFirst);

    // Closing and reopening does not restore isFirst, so neither later attempt takes the remaining
    // value.
    Play("Close");
    Play("OpenAndLot");
    Play("LotOnly");
    EXPECT_EQ(DrawsLeft(), 1u) << "opened again, the door has nothing left to give";
    EXPECT_EQ(Bears(), 1);
    EXPECT_EQ(Shown(), Lines{"found:Teddy Bear was found."});
}

TEST_F(DoorStageTest, AFindKeepsTheStageListForTheDoor) {
    LoadStage();
    QueueDraws({3});
    Play("OpenAndLot");
    auto* stage = ObjectReferenceTemplete::Find();
    ASSERT_NE(stage, nullptr);
    // After the find, the door's own assetList points to the list that the stage references hold.
    EXPECT_EQ(DoorOn("Door").assetList, stage->actionListItem);
}

TEST_F(DoorStageTest, WithoutTheStageReferencesADrawThatNeedsThemChangesNothing) {
    struct Case {
        StageManagerKind kind;
        std::vector<int> draws;
        const char* what;
    };
    // The draws cover the kinds of find that need the stage: 0 a bear, 3 origami, {13, 2} two
    // bullets and {50, 0} a scare.
    const Case cases[] = {
        {StageManagerKind::Missing, {0}, "teddy bear"},
        {StageManagerKind::Missing, {3}, "origami"},
        {StageManagerKind::Missing, {13, 2}, "bullets"},
        {StageManagerKind::Missing, {50, 0}, "scare"},
        {StageManagerKind::WithoutReferences, {0}, "teddy bear"},
        {StageManagerKind::WithoutReferences, {13, 2}, "bullets"},
        {StageManagerKind::WithoutReferences, {50, 0}, "scare"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.kind == StageManagerKind::Missing
                                                ? ", no StageManager"
                                                : ", StageManager without references"));
        LoadStage(c.kind);
        // Clearing after the load keeps warnings from loading out of the check below.
        log.Clear();
        const int ammoBefore = Ammo();
        QueueDraws(c.draws);
        Play("OpenAndLot");
        EXPECT_EQ(Bears(), 0);
        EXPECT_EQ(Origami(), 0);
        EXPECT_EQ(Ammo(), ammoBefore);
        EXPECT_EQ(Shown(), Lines{});
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"StageManager\""));
        EXPECT_FALSE(DoorOn("Door").isFirst) << "the draw was made; the door does not redraw";
        rt.GetRandom().ClearQueued();
    }
}

TEST_F(DoorStageTest, AStageManagerWithEmptyReferencesCountsTheFindButShowsNothing) {
    LoadStage();
    auto* stage = ObjectReferenceTemplete::Find();
    ASSERT_NE(stage, nullptr);
    // Here the references component exists but its fields are null. Unlike a missing component,
    // which drops the find altogether, this still counts the bear and loses just the text.
    stage->actionListItem = nullptr;
    stage->cutsceneHorror = nullptr;
    QueueDraws({1});
    Play("OpenAndLot");
    EXPECT_EQ(Bears(), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no found-item list to show"));
    rt.GetRandom().ClearQueued();

    // 60 is past the bullet band and 2 is below 5, so this is a scare. It needs a second door
    // because "Door" has already used up its first opening.
    QueueDraws({60, 2});
    DoorOn("SilentDoor").SetOpen(true);
    DoorOn("SilentDoor").LotsItem();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "names no scare cutscene"));
    EXPECT_EQ(Shown(), Lines{});
}

TEST_F(DoorStageTest, ADoorWithAListOfItsOwnNeedsNoStageReferences) {
    // The stage references are missing on purpose: the bullets are counted and shown through the
    // door's own list, so the lookup is not needed.
    LoadStage(StageManagerKind::Missing);
    QueueDraws({13, 2});
    DoorOn("OwnListDoor").SetOpen(true);
    DoorOn("OwnListDoor").LotsItem();
    EXPECT_EQ(Ammo(), kStartAmmo + 2);
    EXPECT_EQ(Shown(), Lines{"found:2 bullets was found."});
}

TEST_F(DoorStageTest, AListWithoutATextParameterStillCountsAndRunsTheFind) {
    LoadStage();
    QueueDraws({0});
    DoorOn("SilentDoor").SetOpen(true);
    DoorOn("SilentDoor").LotsItem();
    EXPECT_EQ(Bears(), 1);
    // The list's own step still runs and writes its label, but the found text has no parameter to
    // travel in, hence no "found:" entry.
    EXPECT_EQ(Shown(), Lines{"silent"});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Silent\" has no text parameter first"));
}

}  // namespace
}  // namespace mirewind::test

/*
 * Checks how the browser's settings store buffers, reads and reports, against page storage held in
 * memory. Each fixture test reaches the store from two sides: it calls the prefs methods, and it
 * reads or changes the fake storage behind them to see what arrived or to make reads and writes
 * fail. A log capture shows which problems were reported and how often. The parameterised test at
 * the end covers the text form of a stored integer in both directions.
 */
#include "engine/prefs/BrowserPrefs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "engine/core/Log.h"

namespace {

using engine::BrowserPrefs;

// The page's storage in memory: what was stored, how many writes reached it, and whether the
// browser lets the page read or write at all.
struct FakeStorage : engine::WebStorage {
  std::map<std::string, std::string> items;
  int writes = 0;
  bool readable = true;
  bool writable = true;

  // Blocked storage and a missing key both return nullopt, so `reachable` is what tells them
  // apart; it is set on every call.
  std::optional<std::string> Get(const std::string& key, bool& reachable) const override {
    reachable = readable;
    auto it = items.find(key);
    if (!readable || it == items.end())
      return std::nullopt;
    return it->second;
  }
  bool Set(const std::string& key, const std::string& text) override {
    if (!writable)
      return false;
    items[key] = text;
    // Counts accepted writes, one per key, so a refused Set leaves the number as it was.
    ++writes;
    return true;
  }
};

class BrowserStore : public ::testing::Test {
 protected:
  BrowserStore() {
    auto owned = std::make_unique<FakeStorage>();
    // The raw pointer has to be taken before the move. The fixture keeps it to steer the storage,
    // which must stay alive as long as the tests use it.
    storage = owned.get();
    prefs = std::make_unique<BrowserPrefs>(std::move(owned));
  }

  engine::Log::Capture log;
  FakeStorage* storage = nullptr;
  std::unique_ptr<BrowserPrefs> prefs;
};

TEST_F(BrowserStore, WritesAreSeenAtOnceAndReachTheStorageOnSave) {
  prefs->SetInt("progress_level", 3);
  prefs->SetInt("progress_isNewSkin", 1);
  EXPECT_TRUE(prefs->HasKey("progress_level"));
  EXPECT_EQ(prefs->GetInt("progress_level"), 3);
  EXPECT_TRUE(storage->items.empty());
  ASSERT_TRUE(prefs->Save());
  EXPECT_EQ(storage->items, (std::map<std::string, std::string>{{"progress_isNewSkin", "1"},
                                                                {"progress_level", "3"}}));
  // Nothing changed since: a second Save writes nothing.
  ASSERT_TRUE(prefs->Save());
  // Two writes for two keys: the first Save accounts for both, so the second added none.
  EXPECT_EQ(storage->writes, 2);
}

// The items are placed after the store was constructed and are still found, so the store must not
// settle its values in its constructor.
TEST_F(BrowserStore, StoredItemsAreReadBackAsTheDesktopStoreKeepsThem) {
  storage->items = {{"progress_level", "12"}, {"progress_skin", "-1"}};
  EXPECT_EQ(prefs->GetInt("progress_level"), 12);
  EXPECT_EQ(prefs->GetInt("progress_skin"), -1);
  EXPECT_FALSE(prefs->HasKey("progress_isNewSkin"));
  EXPECT_EQ(prefs->GetInt("progress_isNewSkin", 7), 7);
  EXPECT_TRUE(log.ErrorTexts().empty());
}

// Text such as "two" counts as no key at all, so GetInt falls back to the caller's default of 1.
// Setting a value replaces the bad text on the next Save.
TEST_F(BrowserStore, AnItemThatIsNoIntegerReadsAsMissingUntilWritten) {
  storage->items = {{"progress_level", "two"}};
  EXPECT_FALSE(prefs->HasKey("progress_level"));
  EXPECT_EQ(prefs->GetInt("progress_level", 1), 1);
  ASSERT_EQ(log.ErrorTexts().size(), 1u) << "reported once, however often it is read";
  EXPECT_EQ(log.ErrorTexts()[0], "prefs: ignoring key progress_level: its value is not an integer");
  prefs->SetInt("progress_level", 2);
  ASSERT_TRUE(prefs->Save());
  EXPECT_EQ(storage->items["progress_level"], "2");
}

TEST_F(BrowserStore, ARefusedWriteKeepsThePendingValuesForTheNextSave) {
  storage->writable = false;
  prefs->SetInt("progress_level", 4);
  EXPECT_FALSE(prefs->Save());
  EXPECT_EQ(log.ErrorTexts().size(), 1u);
  EXPECT_EQ(prefs->GetInt("progress_level"), 4);
  EXPECT_FALSE(prefs->Keeping());
  storage->writable = true;
  ASSERT_TRUE(prefs->Save());
  EXPECT_EQ(storage->items["progress_level"], "4");
  EXPECT_TRUE(prefs->Keeping());
  // The count of failures outlives the successful Save, while Keeping turns true again.
  EXPECT_EQ(prefs->FailedSaves(), 1);
}

TEST_F(BrowserStore, BlockedStorageStartsFromDefaultsAndSaysSoOnce) {
  storage->readable = false;
  storage->items = {{"progress_level", "5"}};
  EXPECT_FALSE(prefs->HasKey("progress_level"));
  EXPECT_FALSE(prefs->HasKey("progress_skin"));
  EXPECT_EQ(log.ErrorTexts(),
            std::vector<std::string>{"prefs: the browser's storage cannot be read; starting from "
                                     "defaults"});
  // What it could not read, it never writes over.
  EXPECT_FALSE(prefs->Keeping());
  prefs->SetInt("progress_level", 1);
  // The storage would still accept writes here, since only `readable` is off, so the refusal has
  // to come from the store itself.
  EXPECT_FALSE(prefs->Save());
  EXPECT_EQ(storage->items["progress_level"], "5");
}

// A `value` of nullopt means that the text must be refused.
struct DecodeCase {
  const char* text;
  std::optional<int> value;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ItemDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ItemDecoding, OnlyWhatEncodeWritesIsAnInteger) {
  EXPECT_EQ(BrowserPrefs::Decode(GetParam().text), GetParam().value);
  // Accepted texts must also encode back to exactly the same characters, which rules out a second
  // spelling of a number, such as "+1" for 1.
  if (GetParam().value) {
    EXPECT_EQ(BrowserPrefs::Encode(*GetParam().value), GetParam().text);
  }
}

// The range ends are accepted and 2147483648, one past the top, is refused rather than wrapped.
INSTANTIATE_TEST_SUITE_P(
    BrowserPrefs, ItemDecoding,
    ::testing::Values(
        DecodeCase{"0", 0}, DecodeCase{"42", 42}, DecodeCase{"-7", -7},
        DecodeCase{"2147483647", 2147483647}, DecodeCase{"-2147483648", -2147483647 - 1},
        DecodeCase{"2147483648", std::nullopt}, DecodeCase{"99999999999999999999", std::nullopt},
        DecodeCase{"", std::nullopt}, DecodeCase{"-", std::nullopt}, DecodeCase{" 1", std::nullopt},
        DecodeCase{"1.5", std::nullopt}, DecodeCase{"+1", std::nullopt},
        DecodeCase{"0x10", std::nullopt}, DecodeCase{"true", std::nullopt}));

}  // namespace

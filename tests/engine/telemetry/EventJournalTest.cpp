/*
 * Exercises the event journal, which queues events and writes them to an SQLite file, and the
 * telemetry services that sit above it. The journal tests append events, wait or close so that the
 * queue is settled, and then read the rows back through a separate JournalDatabase. Two of them
 * hold an exclusive lock from another connection to see when events are kept waiting and when they
 * are counted as lost. The telemetry tests cover opting out and the lasting device id.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <thread>

#include "engine/core/KeyValueStore.h"
#include "engine/telemetry/EventJournal.h"
#include "engine/telemetry/Telemetry.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::EventJournal;
using engine::JournalDatabase;

TEST(EventJournalTest, KeepsEveryEventInOrderAcrossReopening) {
  testing_support::TempDir dir;
  const auto file = engine::JournalFileIn(dir.Path());
  {
    EventJournal journal(file);
    // Services alternate, even numbers going to analytics and odd ones to attribution, so the
    // check on names below also shows that both share one sequence instead of being grouped by
    // service.
    for (int i = 0; i < 500; ++i) journal.Append(i % 2 ? "attribution" : "analytics", "e" + std::to_string(i), "{}");
  }  // closing writes what is still queued
  {
    EventJournal journal(file);
    journal.Append("analytics", "after", "{\"k\":1}");
    journal.WaitUntilWritten();
    EXPECT_EQ(journal.GetState(), EventJournal::State::Open);
  }
  const auto rows = JournalDatabase(file).All();
  ASSERT_EQ(rows.size(), 501u);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(rows[static_cast<size_t>(i)].Name, "e" + std::to_string(i));
    EXPECT_FALSE(rows[static_cast<size_t>(i)].Sent);
  }
  EXPECT_EQ(rows.back().Service, "analytics");
  EXPECT_EQ(rows.back().Params, "{\"k\":1}");
  // The time differs on every run, so only its length is compared with a sample of the expected
  // format, 24 characters.
  EXPECT_EQ(rows.back().Time.size(), std::string("2026-12-23T19:40:00.123Z").size());
}

TEST(EventJournalTest, AFileThatIsNotADatabaseIsKeptAsideAndAFreshJournalStarts) {
  testing_support::TempDir dir;
  const auto file = dir.Write("events.sqlite3", "this is not a database, and it is long enough to have a header");
  EventJournal journal(file);
  journal.Append("analytics", "first", "{}");
  journal.WaitUntilWritten();
  EXPECT_EQ(journal.GetState(), EventJournal::State::Open);
  // The event appended while the unusable file was being dealt with must reach the fresh journal,
  // so replacing the file costs no events.
  EXPECT_EQ(journal.EventsLost(), 0);
  ASSERT_FALSE(journal.KeptAside().empty());
  std::ifstream aside(journal.KeptAside());
  std::string text((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
  // the original bytes were moved aside, not overwritten.
  EXPECT_EQ(text.rfind("this is not a database", 0), 0u);
  EXPECT_EQ(JournalDatabase(file).All().size(), 1u);
}

TEST(EventJournalTest, ABusyJournalHoldsEventsUntilTheLockGoes) {
  testing_support::TempDir dir;
  const auto file = engine::JournalFileIn(dir.Path());
  JournalDatabase other(file);
  EventJournal journal(file, /*busyTimeoutMs=*/100);
  // Gets one event written before the lock is taken, so the count of 1 checked during the lock
  // means that the second event is still waiting.
  journal.Append("analytics", "warm", "{}");
  journal.WaitUntilWritten();
  // Another process holds the write lock for longer than the writer waits for it.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  journal.Append("analytics", "while locked", "{}");
  // Six times the 100 ms busy timeout, so the writer has time to run out of patience at least
  // once. The event must still be held after that, neither written nor counted as lost.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(journal.EventsWritten(), 1);
  // The transaction changed nothing, so committing it serves just to release the lock; the wait
  // below would otherwise have nothing to end it.
  sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  journal.WaitUntilWritten();
  EXPECT_EQ(journal.EventsLost(), 0);
  const auto rows = other.All();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].Name, "while locked");
}

TEST(EventJournalTest, ClosingOnAFileThatStaysLockedGivesUpCountingTheLossInsteadOfHanging) {
  testing_support::TempDir dir;
  const auto file = engine::JournalFileIn(dir.Path());
  EventJournal journal(file, /*busyTimeoutMs=*/100);
  journal.WaitUntilWritten();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  journal.Append("analytics", "never written", "{}");
  // Called with the lock still held, so the queued event can't be written. Close has to return
  // anyway and add that event to the losses.
  journal.Close();
  EXPECT_EQ(journal.EventsLost(), 1);
  EXPECT_NE(journal.LastError().find("locked"), std::string::npos) << journal.LastError();
  journal.Append("analytics", "after closing", "{}");
  // One event given up by Close and one appended afterwards: a closed journal still accepts the
  // call but counts the event as lost at once.
  EXPECT_EQ(journal.EventsLost(), 2);
  journal.WaitUntilWritten();  // returns: nothing is left to wait for
  sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
}

TEST(TelemetryTest, OptedOutNothingIsRecordedAndBothServicesAreOff) {
  testing_support::TempDir dir;
  // Declared before the telemetry that receives it by reference, so it is destroyed after it.
  auto store = engine::KeyValueStore::Open(engine::StoreFileIn(dir.Path()));
  engine::TelemetrySettings settings;
  settings.OptOut = true;
  engine::Telemetry telemetry(dir.Path(), *store, settings);
  EXPECT_FALSE(telemetry.Analytics().IsReady());
  EXPECT_FALSE(telemetry.Analytics().IsInitializing());
  EXPECT_FALSE(telemetry.Attribution().IsEnabled());
  // These calls stay legal when opted out; callers need no check of their own, and the calls
  // simply leave no trace.
  telemetry.Analytics().LogEvent("x", "{}");
  telemetry.Attribution().Start({});
  telemetry.Attribution().TrackEvent(engine::AttributionEvent("abc123"));
  telemetry.Shutdown();
  // Looked at after Shutdown, so a write that was merely delayed would have shown up. Neither the
  // journal file nor a stored device id may exist.
  EXPECT_FALSE(std::filesystem::exists(engine::JournalFileIn(dir.Path())));
  EXPECT_FALSE(store->HasKey(engine::AttributionSdk::kAdidKey));
}

TEST(TelemetryTest, TheDeviceIdIsMadeOnceAndKept) {
  testing_support::TempDir dir;
  auto store = engine::KeyValueStore::Open(engine::StoreFileIn(dir.Path()));
  std::string first;
  {
    engine::Telemetry telemetry(dir.Path(), *store, {});
    first = telemetry.Attribution().Adid();
  }
  // The first telemetry has been destroyed by the end of the scope above, so the id can only have
  // come back through the store that both were given.
  engine::Telemetry again(dir.Path(), *store, {});
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(again.Attribution().Adid(), first);
}

}  // namespace

/*
 * Tests a key-value store kept in an SQLite file, first in normal use and then with files that are
 * damaged, locked or not writable. The recovery tests mostly follow one pattern: prepare the file,
 * open it under a LogCapture, then check the values, the number of warnings and what is left on
 * disk. Two option sets run through them: one lets the store carry on in memory when it cannot
 * save, the other makes it throw. Stores must be closed before a file is reopened or its bytes are
 * compared, which is why many of them live in inner scopes or as temporaries.
 */
#include "engine/core/KeyValueStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "engine/core/Log.h"
#include "tests/support/TestWorld.h"

namespace {

using testing_support::TempDir;

TEST(KeyValueStoreTest, FlushedWritesSurviveReopeningAndCloseCommits) {
  TempDir dir;
  const auto file = dir.Path() / "data" / "prefs.sqlite3";
  {
    auto store = engine::KeyValueStore::Open(file);
    store->SetString("a", "1");
    store->SetString("b", "2");
    store->Flush();
    store->SetString("a", "3");  // not flushed: committed when the store closes
    store->DeleteKey("b");
  }
  // The first store has been destroyed by now, so these answers come from the file. The deletion
  // of "b" was never flushed either, and must have been committed by the same close.
  auto store = engine::KeyValueStore::Open(file);
  EXPECT_EQ(store->GetString("a"), "3");
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_EQ(store->GetString("b", "fallback"), "fallback");
  EXPECT_EQ(store->Keys(), std::vector<std::string>{"a"});
}

TEST(KeyValueStoreTest, KeysAndValuesAreStoredVerbatim) {
  auto store = engine::KeyValueStore::OpenInMemory();
  // The quotes, semicolon and comment dashes would change the meaning of a statement built by
  // pasting text together. The line break and the three-byte UTF-8 character check that the bytes
  // come back unchanged.
  const std::string awkward = "it's \"quoted\"; DROP TABLE prefs; --\n\xE3\x81\x82";
  store->SetString(awkward, awkward);
  EXPECT_EQ(store->GetString(awkward), awkward);
  EXPECT_EQ(store->Keys().size(), 1u);
}

TEST(KeyValueStoreTest, FileThatIsNotADatabaseIsKeptAsideAndAFreshStoreStarts) {
  TempDir dir;
  const std::string garbage = "this is not an SQLite file, but somebody's data all the same";
  const auto file = dir.Write("prefs.sqlite3", garbage);
  // Capturing has to start before Open, because opening is what finds the bad file and warns about
  // it.
  engine::LogCapture log;
  auto store = engine::KeyValueStore::Open(file);
  store->SetString("k", "v");
  store->Flush();
  EXPECT_EQ(store->GetString("k"), "v");

  std::filesystem::path aside;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    // rfind with position 0 only tests the start of the name. The rest of the name is not fixed,
    // so the file has to be searched for.
    if (entry.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0) aside = entry.path();
  }
  ASSERT_FALSE(aside.empty());
  std::ifstream in(aside);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, garbage);
  ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1);
  EXPECT_NE(log.Entries()[0].Message.find(aside.string()), std::string::npos);
}

// ---- damaged, busy and unwritable stores ----

// Reads a whole file as bytes.
std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lists the stores set aside in a folder. Names containing "-journal" are skipped so that a
// companion file does not count as a second store, and the result is sorted because directory
// iteration has no fixed order.
std::vector<std::filesystem::path> KeptAside(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("prefs.sqlite3.corrupt-", 0) == 0 && name.find("-journal") == std::string::npos) {
      found.push_back(entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A second connection to the same file, as another process would hold it.
class OtherConnection {
 public:
  // EXPECT is used because the ASSERT macros return from the function, which GoogleTest does not
  // allow in a constructor.
  explicit OtherConnection(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &_db), SQLITE_OK);
  }
  ~OtherConnection() { sqlite3_close(_db); }
  // A failed ASSERT leaves only this function; the calling test carries on with its next line.
  void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

 private:
  sqlite3* _db = nullptr;
};

// Options under which a store that cannot save goes on in memory. The default wait of 100 ms keeps
// the tests that run into a lock short.
engine::KeyValueStoreOptions Game(int busyMs = 100) {
  engine::KeyValueStoreOptions options;
  options.BusyTimeout = std::chrono::milliseconds(busyMs);
  options.KeepRunningWithoutSaving = true;
  return options;
}

// Same wait as Game, but a store that cannot save throws KeyValueStoreError, so a caller never
// takes an unsaved write for a saved one.
engine::KeyValueStoreOptions Tool(int busyMs = 100) {
  engine::KeyValueStoreOptions options = Game(busyMs);
  options.KeepRunningWithoutSaving = false;
  return options;
}

TEST(KeyValueStoreRecoveryTest, DamagedPageKeepsTheFileAsideAndTheReadableKeysInAFreshStore) {
  TempDir dir;
  const auto file = dir.Path() / "prefs.sqlite3";
  std::map<std::string, std::string> written;
  {
    auto store = engine::KeyValueStore::Open(file);
    // The values alone take 300 * 120 = 36000 bytes, and keys and page overhead bring the file
    // past the 12 pages required below. Neighbouring keys get different letters, so a value
    // returned under the wrong key is likely to show.
    for (int i = 0; i < 300; ++i) {
      const std::string key = i == 0 ? "SAVE_DATA_KEY" : "key" + std::to_string(1000 + i);
      written[key] = std::string(120, static_cast<char>('a' + i % 26));
      store->SetString(key, written[key]);
    }
  }
  // Flip every byte of one page in the middle of the file: the header and schema still read, so
  // the database opens, and the damage only shows when that page is read.
  std::string bytes = Bytes(file);
  const size_t pageSize = 4096;
  ASSERT_GT(bytes.size(), 12 * pageSize);
  // Inverts bytes 32768 to 36863, the ninth page. Inversion changes every byte whatever it held,
  // which writing a constant would not guarantee.
  for (size_t i = 8 * pageSize; i < 9 * pageSize; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

  engine::LogCapture log;
  auto store = engine::KeyValueStore::Open(file, Game());
  EXPECT_TRUE(store->IsSaving());
  const auto aside = KeptAside(dir.Path());
  ASSERT_EQ(aside.size(), 1u);
  // The file set aside must equal the damaged bytes exactly, so salvaging keys may not alter the
  // only copy of what was lost.
  EXPECT_EQ(Bytes(aside[0]), bytes);
  ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1);
  EXPECT_NE(log.Entries()[0].Message.find("damaged"), std::string::npos) << log.Entries()[0].Message;
  EXPECT_NE(log.Entries()[0].Message.find(aside[0].string()), std::string::npos);

  // Most keys come back, each with its own value; only those on the bad page are gone.
  const auto keys = store->Keys();
  EXPECT_GT(keys.size(), 250u);
  // Fewer than 300 keys proves that the damage really hit stored rows; if none were missing, the
  // test would have shown nothing about recovery.
  EXPECT_LT(keys.size(), 300u);
  // For a key that was never written, written[key] creates an empty string, so an invented key
  // with any content fails here too.
  for (const std::string& key : keys) EXPECT_EQ(store->GetString(key), written[key]) << key;
  EXPECT_EQ(store->GetString("SAVE_DATA_KEY"), written["SAVE_DATA_KEY"]);

  // The fresh store is sound: it is written to and reopens without a word.
  store->SetString("after", "1");
  store->Flush();
  // The store has to close before the file is reopened, and clearing the log afterwards limits the
  // count below to the second opening.
  store.reset();
  log.Clear();
  EXPECT_EQ(engine::KeyValueStore::Open(file, Game())->GetString("after"), "1");
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
}

TEST(KeyValueStoreRecoveryTest, FilesKeptAsideInTheSameSecondNeverOverwriteEachOther) {
  TempDir dir;
  const auto file = dir.Path() / "prefs.sqlite3";
  engine::LogCapture log;
  for (const char* garbage : {"first broken file", "second broken file", "third broken file"}) {
    dir.Write("prefs.sqlite3", garbage);
    // The returned store is a temporary and closes at the end of this statement, so the next round
    // can put new garbage under the same name.
    engine::KeyValueStore::Open(file, Game());
  }
  const auto aside = KeptAside(dir.Path());
  ASSERT_EQ(aside.size(), 3u);
  // Comparing contents as a set leaves out the order of the names. Three distinct texts show that
  // each file survived, which three paths alone would not.
  std::set<std::string> kept;
  for (const auto& path : aside) kept.insert(Bytes(path));
  EXPECT_EQ(kept, (std::set<std::string>{"first broken file", "second broken file", "third broken file"}));
}

TEST(KeyValueStoreRecoveryTest, BusyStoreIsWaitedForAndNeverTakenForDamaged) {
  TempDir dir;
  const auto file = dir.Path() / "prefs.sqlite3";
  // The temporary store closes at the end of the statement, which commits the key and leaves the
  // prefs table for the other connection to insert into.
  engine::KeyValueStore::Open(file)->SetString("SAVE_DATA_KEY", "{\"LevelIndex\":7}");

  // Another program writes while we open: we wait for it and see its write.
  {
    OtherConnection other(file);
    other.Exec("BEGIN EXCLUSIVE");
    other.Exec("INSERT INTO prefs VALUES ('other', 'theirs')");
    // The lock goes after about 300 ms, far inside the 5000 ms that the store below is willing to
    // wait.
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      other.Exec("COMMIT");
    });
    engine::LogCapture log;
    auto store = engine::KeyValueStore::Open(file, Game(5000));
    // The thread uses `other`, so it must be joined before that connection leaves scope;
    // destroying a joinable std::thread would also end the program.
    release.join();
    EXPECT_TRUE(store->IsSaving());
    EXPECT_EQ(store->GetString("other"), "theirs");
    EXPECT_EQ(store->GetString("SAVE_DATA_KEY"), "{\"LevelIndex\":7}");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
  }

  // Held past the timeout: the game goes on in memory, a tool fails, and the file is untouched.
  OtherConnection other(file);
  other.Exec("BEGIN EXCLUSIVE");
  {
    engine::LogCapture log;
    // Nothing releases the lock this time, so the 100 ms wait runs out.
    auto store = engine::KeyValueStore::Open(file, Game());
    EXPECT_FALSE(store->IsSaving());
    store->SetString("k", "v");
    store->Flush();
    EXPECT_EQ(store->GetString("k"), "v");
    ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1);
    EXPECT_NE(log.Entries()[0].Message.find("locked"), std::string::npos) << log.Entries()[0].Message;
  }
  try {
    engine::KeyValueStore::Open(file, Tool());
    ADD_FAILURE() << "a tool opened a locked store";
  } catch (const engine::KeyValueStoreError& e) {
    EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
  }
  other.Exec("ROLLBACK");
  EXPECT_TRUE(KeptAside(dir.Path()).empty());
  auto store = engine::KeyValueStore::Open(file, Tool());
  EXPECT_EQ(store->GetString("SAVE_DATA_KEY"), "{\"LevelIndex\":7}");
  // "k" was set while the store ran in memory, so it must not have reached the file.
  EXPECT_FALSE(store->HasKey("k"));
}

TEST(KeyValueStoreRecoveryTest, LockedAtCommitTheGameKeepsItsWritesInMemoryAndSaysSoOnce) {
  TempDir dir;
  const auto file = dir.Path() / "prefs.sqlite3";
  engine::KeyValueStore::Open(file)->SetString("a", "1");
  OtherConnection other(file);
  // A reader mid-transaction: our write lock is granted, the commit's exclusive lock is not.
  other.Exec("BEGIN");
  // In SQLite a plain BEGIN takes no lock; this first read takes the shared lock, which the open
  // transaction then holds until COMMIT.
  other.Exec("SELECT count(*) FROM prefs");

  engine::LogCapture log;
  auto store = engine::KeyValueStore::Open(file, Game());
  store->SetString("a", "2");
  store->SetString("b", "3");
  store->Flush();
  EXPECT_FALSE(store->IsSaving());
  // After the failed flush "b" exists only in memory, so this checks that deletions work there as
  // well as writes.
  store->DeleteKey("b");
  store->SetString("c", "4");
  store->Flush();
  EXPECT_EQ(store->GetString("a"), "2");
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_EQ(store->GetString("c"), "4");
  // Two flushes happened without saving, yet only the first may warn.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);

  auto tool = engine::KeyValueStore::Open(file, Tool());
  tool->SetString("a", "5");
  // With the same lock in place, the tool's write is accepted and the error comes at the commit.
  EXPECT_THROW(tool->Flush(), engine::KeyValueStoreError);
  // Ending the read transaction first frees the file before both stores close. A lock met on the
  // way must not have caused the file to be set aside.
  other.Exec("COMMIT");
  tool.reset();
  store.reset();
  EXPECT_TRUE(KeptAside(dir.Path()).empty());
}

// Runs `check` in a child process without the right to write what the test made read-only (root
// writes anywhere, so a root test drops to "nobody" first). `check` returns what went wrong.
std::string RunUnprivileged(const std::function<std::string()>& check) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    std::string failure;
    // The group must change first: once setuid has given up root, setgid would no longer be
    // permitted.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) failure = "cannot drop to nobody";
    if (failure.empty()) failure = check();
    if (write(pipeEnds[1], failure.data(), failure.size()) < 0) _exit(2);
    // _exit skips exit handlers and does not flush stdio buffers, both of which the child
    // inherited as copies and the parent will still deal with itself.
    _exit(0);
  }
  // The parent must close its own write end, otherwise read would never report end of file and the
  // loop below would hang.
  close(pipeEnds[1]);
  std::string failure;
  char buffer[512];
  ssize_t n;
  while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) failure.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained, because a child blocked on a full pipe could never
  // exit.
  waitpid(child, &status, 0);
  // Marks a crash or a failed write, so a child that died without sending text is not mistaken for
  // a success.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failure += " (child failed)";
  return failure;
}

TEST(KeyValueStoreRecoveryTest, UnwritableStoreOrFolderIsSaidOnceNamingThePermissionAndTheGameGoesOn) {
  struct Case {
    const char* name;
    bool fileExists;
    std::filesystem::perms filePerms;
    const char* reasonFragment;  // what the warning and the tool's error must say
  };
  using std::filesystem::perms;
  // The expected reason depends on what stands in the way. A read-only file refuses the write
  // itself, while a writable file in a read-only folder fails because SQLite cannot create its
  // journal beside it.
  const Case cases[] = {
      {"read-only file in a read-only folder", true, perms::owner_read | perms::group_read | perms::others_read,
       "readonly"},
      {"writable file in a read-only folder", true, perms::all, "Permission denied"},
      {"no file in a read-only folder", false, perms::none, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto folder = dir.Path() / "data";
    const auto file = folder / "prefs.sqlite3";
    std::filesystem::create_directories(folder);
    if (c.fileExists) {
      // The record has to be stored while file and folder are still writable; the permissions are
      // narrowed afterwards.
      engine::KeyValueStore::Open(file)->SetString("SAVE_DATA_KEY", "{\"LevelIndex\":3}");
      std::filesystem::permissions(file, c.filePerms);
    }
    // Execute permission stays because files in a folder can only be opened with it; write
    // permission is the one taken away.
    std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec | perms::group_read |
                                             perms::group_exec | perms::others_read | perms::others_exec);
    const std::string before = c.fileExists ? Bytes(file) : "";

    const std::string failure = RunUnprivileged([&]() -> std::string {
      std::string out;
      {
        engine::LogCapture log;
        auto store = engine::KeyValueStore::Open(file, Game());
        // Being unable to write must not stop the existing record from being read.
        if (c.fileExists && store->GetString("SAVE_DATA_KEY") != "{\"LevelIndex\":3}") out += "record not read; ";
        store->SetString("SAVE_DATA_KEY", "{\"LevelIndex\":4}");
        store->Flush();
        store->SetString("x", "y");
        store->Flush();
        if (store->IsSaving()) out += "still saving; ";
        if (store->GetString("SAVE_DATA_KEY") != "{\"LevelIndex\":4}") out += "write lost in memory; ";
        // Two writes are flushed above, so a count of one shows that the warning is not repeated
        // for each flush.
        if (log.Count(engine::LogLevel::Warning) != 1) out += "warnings: " + std::to_string(log.Count(engine::LogLevel::Warning)) + "; ";
        if (!log.ContainsSubstring(c.reasonFragment)) {
          out += "warning does not say '" + std::string(c.reasonFragment) + "': ";
          for (const auto& m : log.Messages()) out += m + " | ";
        }
        if (log.ContainsSubstring("No such file") || log.ContainsSubstring("corrupt")) out += "misreported; ";
      }
      try {
        auto tool = engine::KeyValueStore::Open(file, Tool());
        tool->SetString("x", "y");
        tool->Flush();
        out += "a tool's write reported success; ";
      } catch (const engine::KeyValueStoreError& e) {
        if (std::string(e.what()).find(c.reasonFragment) == std::string::npos) out += std::string("tool error: ") + e.what();
      }
      return out;
    });
    EXPECT_EQ(failure, "");
    // Write permission is given back so that the folder's contents can be removed again.
    std::filesystem::permissions(folder, perms::all);
    EXPECT_EQ(c.fileExists ? Bytes(file) : "", before);
    EXPECT_TRUE(KeptAside(folder).empty());
  }
}

}  // namespace

#include "engine/telemetry/JournalUploader.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/core/Json.h"
#include "engine/telemetry/JournalDatabase.h"

namespace engine {

namespace {

std::once_flag curlInitOnce;

// The answer's body is not needed, only its status; read it (bounded) so the connection is done.
size_t DiscardBody(char* /*data*/, size_t size, size_t count, void* userData) {
  auto* total = static_cast<size_t*>(userData);
  *total += size * count;
  return *total > (1u << 20) ? 0 : size * count;
}

int AbortWhenStopping(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(userData)->load() ? 1 : 0;
}

std::string BatchBody(const std::vector<JournalRow>& rows) {
  Json events = Json::array();
  for (const JournalRow& row : rows) {
    Json params;
    try {
      params = Json::parse(row.Params);
    } catch (const Json::parse_error&) {
      params = row.Params;  // kept as text: the collector still gets the event
    }
    events.push_back(Json{{"id", row.Id}, {"service", row.Service}, {"name", row.Name}, {"params", std::move(params)},
                          {"time", row.Time}});
  }
  // Rows hold valid UTF-8 (the services write them so); a row written some other way still must
  // not stop the upload.
  return Json{{"events", std::move(events)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

JournalUploader::JournalUploader(std::filesystem::path journalFile, UploaderSettings settings)
    : _file(std::move(journalFile)), _settings(std::move(settings)) {
  std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  _thread = std::thread([this] { Run(); });
}

JournalUploader::~JournalUploader() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  _thread.join();
}

void JournalUploader::Wake() {
  {
    std::lock_guard lock(_mutex);
    _woken = true;
  }
  _wake.notify_all();
}

std::string JournalUploader::LastError() const {
  std::lock_guard lock(_mutex);
  return _lastError;
}

bool JournalUploader::Post(const std::string& body, std::string& error) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    error = "cannot start an HTTP request";
    return false;
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, "Content-Type: application/json"), &curl_slist_free_all);
  // No "Expect: 100-continue" round trip before the body: a batch is small, and a collector that
  // does not answer it would cost a second a post.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  size_t received = 0;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, _settings.CollectorUrl.c_str());
  // The address comes from a settings file: plain web requests only, no other scheme libcurl
  // knows (file://, ...), and no redirect to somewhere else.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(_settings.ConnectTimeoutSeconds * 1000));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(_settings.RequestTimeoutSeconds * 1000));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, DiscardBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, AbortWhenStopping);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &_stopping);
  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    error = curl_easy_strerror(rc);
    return false;
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    error = "collector answered HTTP " + std::to_string(status);
    return false;
  }
  return true;
}

void JournalUploader::Run() {
  std::unique_ptr<JournalDatabase> db;
  int failuresInARow = 0;
  while (!_stopping) {
    bool posted = false;
    bool failed = false;
    std::string error;
    try {
      if (!db) db = std::make_unique<JournalDatabase>(_file);
      const std::vector<JournalRow> rows = db->Unsent(_settings.BatchSize);
      if (!rows.empty()) {
        if (Post(BatchBody(rows), error)) {
          std::vector<std::int64_t> ids;
          ids.reserve(rows.size());
          for (const JournalRow& row : rows) ids.push_back(row.Id);
          db->MarkSent(ids);
          _eventsSent += static_cast<std::int64_t>(ids.size());
          posted = true;
        } else {
          failed = true;
        }
      }
    } catch (const JournalError& e) {
      error = e.what();
      failed = true;
      db.reset();
    }
    if (_stopping) break;

    std::unique_lock lock(_mutex);
    if (failed) {
      ++_failedPosts;
      _lastError = error;
      // A collector that is down is not asked again at once, nor a thousand times a minute.
      const double wait = std::min(_settings.MaxRetrySeconds, _settings.FirstRetrySeconds * (1 << std::min(failuresInARow, 20)));
      ++failuresInARow;
      _wake.wait_for(lock, std::chrono::duration<double>(wait), [&] { return _stopping.load(); });
    } else if (posted) {
      failuresInARow = 0;  // more may be waiting: go on at once
    } else {
      _wake.wait_for(lock, std::chrono::duration<double>(_settings.IdleSeconds),
                     [&] { return _stopping.load() || _woken; });
    }
    _woken = false;
  }
}

}  // namespace engine

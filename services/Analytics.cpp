/*
 * Builds events from typed parameters, queues them and drains the queue to two receivers, the
 * analytics service and the attribution wrapper. The Add methods queue and then try to send at
 * once, so an event leaves within the call if the service is past initialising, and otherwise
 * waits for a later TrySend. The functions at the end give both receivers the same event names and
 * parameter keys.
 */
#include "services/Analytics.h"

#include <fmt/format.h>

#include "engine/core/Application.h"
#include "services/AdjustWrapper.h"
#include "services/IFirebaseWrapper.h"

namespace Vornel::HyperCasual {

namespace {

// The first 99 characters. Counted in code points rather than bytes: a cut inside a multi-byte
// character would leave text that is not UTF-8 at all.
std::string Normalised(std::string text) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Continuation bytes have the form 10xxxxxx, so the mask leaves 0x80 for them alone. An "é"
    // (C3 A9) is counted once, at C3.
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte belongs to the character before
    // True at the first byte of the 100th character, so the cut at i keeps 99 whole ones. Text of
    // exactly 99 characters never gets here and stays as it is.
    if (characters == Analytics::kMaxStringLength) {
      text.resize(i);
      break;
    }
    ++characters;
  }
  return text;
}

// Building a std::string from a null pointer is undefined, so the const char* constructors go
// through here first.
std::string FromNullable(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

Analytics::Param::Param(ParamType type, std::int64_t value) : Type(type), ValueType(ValueType::Int), IntValue(value) {}
Analytics::Param::Param(ParamType type, double value) : Type(type), ValueType(ValueType::Float), FloatValue(value) {}
Analytics::Param::Param(ParamType type, std::string value)
    : Type(type), ValueType(ValueType::String), StringValue(Normalised(std::move(value))) {}
Analytics::Param::Param(ParamType type, const char* value) : Param(type, FromNullable(value)) {}
Analytics::Param::Param(std::string name, std::int64_t value)
    : Type(ParamType::Custom), ValueType(ValueType::Int), CustomName(std::move(name)), IntValue(value) {}
Analytics::Param::Param(std::string name, double value)
    : Type(ParamType::Custom), ValueType(ValueType::Float), CustomName(std::move(name)), FloatValue(value) {}
// Only the value is cut; the custom name is stored at full length.
Analytics::Param::Param(std::string name, std::string value)
    : Type(ParamType::Custom),
      ValueType(ValueType::String),
      CustomName(std::move(name)),
      StringValue(Normalised(std::move(value))) {}
Analytics::Param::Param(std::string name, const char* value) : Param(std::move(name), FromNullable(value)) {}

Analytics::Event::Event(std::string customName, std::vector<Param> parameters)
    : Type(EventType::Custom), CustomName(std::move(customName)), Parameters(std::move(parameters)) {}
Analytics::Event::Event(EventType type, std::vector<Param> parameters) : Type(type), Parameters(std::move(parameters)) {}

Analytics::Analytics(AdjustWrapper* adjust) : _adjust(adjust) {}

// Queues without sending, so CpiTestKit can start the attribution wrapper after this call and
// still before the first event reaches it.
void Analytics::Initialize(bool firstOpen) {
  const Param version("version", std::string(engine::ApplicationVersion()));
  if (firstOpen) Enqueue(Event("vn_first_open", {version}));
  Enqueue(Event("vn_session_start", {version}));
}

void Analytics::AddEvent(std::string customEventName, std::vector<Param> parameters) {
  Enqueue(Event(std::move(customEventName), std::move(parameters)));
  TrySend();
}

void Analytics::AddEvent(EventType eventType, std::vector<Param> parameters) {
  Enqueue(Event(eventType, std::move(parameters)));
  TrySend();
}

void Analytics::AddEvent(EventType eventType, std::string customEventName, std::vector<Param> parameters) {
  // A name given with another type is dropped, since EventName has a fixed text for each of those
  // types.
  if (eventType == EventType::Custom) {
    Enqueue(Event(std::move(customEventName), std::move(parameters)));
  } else {
    Enqueue(Event(eventType, std::move(parameters)));
  }
  TrySend();
}

void Analytics::AddErrorEvent(std::string message) { AddEvent("vn_error", {Param("arg", std::move(message))}); }

void Analytics::AddRevenueEvent(std::string userPlacement, double revenue, std::string networkName,
                                std::string adUnitId, std::string maxPlacement) {
  Enqueue(Event("vn_revenue", {Param("placement", std::move(userPlacement)), Param("revenue", revenue)}));
  // The network, ad unit and MAX placement go only to the wrapper; the queued event holds just the
  // user placement and the revenue.
  if (_adjust) _adjust->SendMaxRevenueEvent(revenue, std::move(networkName), std::move(adUnitId), std::move(maxPlacement));
  TrySend();
}

void Analytics::SetUserProperty(UserProperty properties) {
  // Until the property has been sent, a later call replaces the earlier value.
  _userProperty = std::move(properties);
  TrySend();
}

void Analytics::Enqueue(Event event) { _eventQueue.push(std::move(event)); }

void Analytics::SendUserProperty() {
  if (_firebase->Ready()) _firebase->SendUserProperty(*_userProperty);
  if (_adjust) _adjust->SendUserProperty(*_userProperty);
  // Set whichever receivers took the property, so there is no second attempt for a service that
  // was not ready.
  _userPropertySent = true;
}

void Analytics::TrySend() {
  // The attribution wrapper waits here too: with no service attached, the queue holds everything,
  // in order.
  if (!_firebase || _firebase->Initializing()) return;
  // Goes ahead of the queued events, so the receivers have the property before the first of them.
  if (_userProperty && !_userPropertySent) SendUserProperty();
  while (!_eventQueue.empty()) {
    const Event event = std::move(_eventQueue.front());
    // Popped before it is handed on, so an event added during the send joins the back of the queue
    // and this loop reaches it as well.
    _eventQueue.pop();
    // A service that is neither initialising nor ready misses the event for good; it goes to the
    // wrapper alone and is not queued again.
    if (_firebase->Ready()) _firebase->SendEvent(event);
    if (_adjust) _adjust->SendEvent(event);
  }
}

std::string AttributionValueText(const Analytics::Param& param) {
  switch (param.ValueType) {
    case Analytics::ValueType::String:
      return param.StringValue;
    case Analytics::ValueType::Float:
      // Small amounts need the decimals: with six, 0.0000001 would read 0.000000. Fixed point also
      // keeps exponents out of the text.
      return fmt::format("{:.18f}", param.FloatValue);
    case Analytics::ValueType::Int:
      return std::to_string(param.IntValue);
  }
  return {};
}

std::string ParamKey(const Analytics::Param& param) {
  switch (param.Type) {
    case Analytics::ParamType::LevelName:
      return "level_name";
    case Analytics::ParamType::Index:
      return "index";
    case Analytics::ParamType::Custom:
      // An empty key makes both receivers skip the parameter.
      return param.CustomName.value_or("");
  }
  return {};
}

std::string EventName(const Analytics::Event& event) {
  switch (event.Type) {
    case Analytics::EventType::AppOpen:
      return "app_open";
    case Analytics::EventType::LevelStart:
      return "level_start";
    case Analytics::EventType::LevelEnd:
      return "level_end";
    case Analytics::EventType::Custom:
      return event.CustomName.value_or("");
  }
  return {};
}

}  // namespace Vornel::HyperCasual

/*
 * Binds one JSON object of a template to the fields of its reader's caller. Reads look their value
 * up through Member, which notes the name asked for, so CheckUnknown has to run after the last
 * read: it refuses whatever was never asked for. Nested objects get a reader of their own with a
 * longer context, and failures leave as TemplateError carrying that context.
 */
#include "engine/scene/FieldReader.h"

#include <algorithm>

namespace engine {

const Json* FieldReader::Member(const char* name) {
  // Noted even when the template lacks the field; a repeated name does no harm, since CheckUnknown
  // only searches the list.
  _seen.emplace_back(name);
  auto it = _fields.find(name);
  return it == _fields.end() ? nullptr : &*it;
}

std::string FieldReader::WithFieldContext(std::string message) const {
  const std::string from = _context + ": field '";
  if (message.rfind(from, 0) == 0) message.replace(0, from.size(), _context + ", field '");
  return message;
}

void FieldReader::Fail(const char* name, std::string_view what) const {
  throw TemplateError(_context + ", field '" + name + "': " + std::string(what));
}

void FieldReader::CheckUnknown() const {
  for (auto it = _fields.begin(); it != _fields.end(); ++it) {
    if (std::find(_seen.begin(), _seen.end(), it.key()) == _seen.end()) {
      throw TemplateError(_context + ", field '" + it.key() + "': no such field");
    }
  }
}

SceneObject* FieldReader::ResolveObject(const char* name, const Json& value) const {
  if (value.is_null()) return nullptr;
  if (!value.is_object() || !value.contains("ref") || !value["ref"].is_string()) {
    Fail(name, "expected a reference {\"ref\": \"path/of/object\"} or null");
  }
  const std::string path = value["ref"].get<std::string>();
  Transform* at = &_treeRoot.GetTransform();
  size_t start = 0;
  while (start < path.size()) {
    const size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Empty parts are skipped, so "" stays at the root and "/A//B/" finds the same object as
    // "A/B".
    if (!part.empty()) {
      at = at->Find(part);
      if (!at) Fail(name, "no object '" + path + "' in this template");
    }
    // The last part has no slash after it; without this break, npos + 1 would wrap to 0 and the
    // walk would begin again from the path's start.
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return &at->Object();
}

void FieldReader::ObjectList(const char* name,
                             const std::function<void(FieldReader& item, size_t index)>& readItem) {
  const Json* member = Member(name);
  if (!member) return;
  if (!member->is_array()) Fail(name, "expected an array of objects");
  for (size_t i = 0; i < member->size(); ++i) {
    const Json& element = (*member)[i];
    const std::string item = std::string(name) + "[" + std::to_string(i) + "]";
    if (!element.is_object()) Fail(item.c_str(), "expected an object");
    // An error on field 'x' in element 2 of "Levels" thus reads "<context>, field 'Levels[2]',
    // field 'x': ...".
    FieldReader reader(element, _context + ", field '" + item + "'", _treeRoot, _assets, _registry);
    readItem(reader, i);
    reader.CheckUnknown();
  }
}

void FieldReader::Object(const char* name, const std::function<void(FieldReader& object)>& readObject) {
  const Json* member = Member(name);
  if (!member) return;
  if (!member->is_object()) Fail(name, "expected an object");
  FieldReader reader(*member, _context + ", field '" + name + "'", _treeRoot, _assets, _registry);
  readObject(reader);
  reader.CheckUnknown();
}

void FieldReader::Template(const char* name, TemplateRef& ref) {
  const Json* member = Member(name);
  if (!member) return;
  // An explicit null clears a reference the component set by default, while an absent field keeps
  // it.
  if (member->is_null()) {
    ref = {};
    return;
  }
  if (!member->is_object() || !member->contains("template") || !(*member)["template"].is_string()) {
    Fail(name, "expected a template reference {\"template\": \"Prefabs/Name\"} or null");
  }
  ref.Path = (*member)["template"].get<std::string>();
  if (!_assets.Exists(ref.Path)) Fail(name, "no template '" + ref.Path + "'");
}

void FieldReader::TextAsset(const char* name, TextAssetRef& ref) {
  const Json* member = Member(name);
  if (!member) return;
  if (member->is_null()) {
    ref = {};
    return;
  }
  if (!member->is_object() || !member->contains("text") || !(*member)["text"].is_string()) {
    Fail(name, "expected a text asset reference {\"text\": \"Text/Name.csv\"} or null");
  }
  ref.Path = (*member)["text"].get<std::string>();
  try {
    ref.Text = _assets.LoadText(ref.Path);
  } catch (const AssetError& e) {
    // Raised again through Fail so the message also names the field; the result is still an
    // AssetError to callers.
    Fail(name, e.what());
  }
}

}  // namespace engine

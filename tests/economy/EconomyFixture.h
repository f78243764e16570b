/*
 * Writes a complete small economy to a temporary folder as JSON and loads it through the engine's
 * own scene and asset code, so tests exercise real wiring and not hand-built objects. The
 * constructor writes the files and registers the component types, Build loads the scene and the
 * save record and prepares the manager, and Initialize hands the manager its prices and callbacks.
 * They must be called in that order. The JSON helpers refer to objects by path from the scene
 * root, so object names and reference paths have to change together.
 */
#pragma once

#include <memory>
#include <string>

#include "economy/EconomyComponents.h"
#include "economy/GainKeeper.h"
#include "economy/MoneyViews.h"
#include "economy/PricesSheetScriptableObject.h"
#include "economy/PurchasableItemPresenter.h"
#include "economy/PurchasableItemView.h"
#include "economy/ViderezeVazizizivManager.h"
#include "engine/core/Json.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRegistration.h"
#include "engine/ui/UIText.h"
#include "tests/support/TestWorld.h"

namespace economy_test {

using namespace ViderezeVaziziziv;

// The economy of a scene, built from a template in a folder of its own: a manager with its gain
// keeper, the balance (with a pool of one bank note), the income, and a buy button per kind in
// `kinds` (each with its price and level labels and its presenter).
//
// Prices: AddCharacter 10 + 10 per level (cap 10), RareBoxRate 20 + 10 (cap 10), IncreaseIncome
// 30 + 10 (cap 10), MergeCharacter 40 + 10 (cap 5), NextLevel 100. One box pays 10 + 5 per
// income level; a rare one twice that.
class EconomyFixture {
 public:
  static engine::Json Rect() {
    return {{"type", "UIRect"}, {"fields", {{"_sizeDelta", {100, 50}}}}};
  }
  // The text component sits on the named object itself, so a Ref to that object also finds the
  // text.
  static engine::Json Label(const std::string& name) {
    return {{"name", name}, {"components", engine::Json::array({Rect(), {{"type", "UIText"}}})}};
  }
  // The path starts below the scene root, for example "UI/AddCharacter/Price".
  static engine::Json Ref(const std::string& path) { return {{"ref", path}}; }

  // The path assumes that the button is placed directly under the object called "UI", as the
  // constructor does. The view, the presenter, the clickable button and its background image share
  // one object, which is why several references below carry the same path.
  static engine::Json Button(const std::string& name) {
    const std::string path = "UI/" + name;
    engine::Json view = {{"type", "PurchasableItemView"},
                         {"fields",
                          {{"_button", Ref(path)},
                           {"_activeBackgroundSprite", "Textures/On.png"},
                           {"_disactiveBackgroundSprite", "Textures/Off.png"},
                           {"_labelIcon", "Textures/Icon.png"},
                           {"_buttonLabelImage", Ref(path + "/Icon")},
                           {"_buttonBackgroundImage", Ref(path)},
                           {"_priceText", Ref(path + "/Price")},
                           {"_currentLevelText", Ref(path + "/Level")}}}};
    engine::Json presenter = {{"type", "PurchasableItemPresenter"},
                              {"fields", {{"_purchasableItemViewBase", Ref(path)}}}};
    // The names Icon, Price and Level must match the references in the view above.
    engine::Json icon = {{"name", "Icon"}, {"components", engine::Json::array({Rect(), {{"type", "UIImage"}}})}};
    return {{"name", name},
            {"components", engine::Json::array({Rect(), {{"type", "UIImage"}}, {{"type", "UIButton"}}, view, presenter})},
            {"children", engine::Json::array({icon, Label("Price"), Label("Level")})}};
  }

  // Passing fewer kinds leaves out both the button and the manager's entry for the rest, and
  // another prices text replaces the default sheet. The world is given the folder while it is
  // still empty, which is enough because nothing is loaded from it before Build.
  explicit EconomyFixture(std::vector<std::string> kinds = {"AddCharacter", "RareBoxRate", "IncreaseIncome",
                                                            "MergeCharacter", "NextLevel"},
                          std::string prices = kPrices)
      : world(dir.Path()) {
    // One letter stands in for each image, so the paths exist but there are no pixels to decode.
    dir.Write("Textures/On.png", "x");
    dir.Write("Textures/Off.png", "x");
    dir.Write("Textures/Icon.png", "x");
    dir.Write("Config/Prices.json", prices);
    // The tangents equal the slope between the keys, which makes the fade and the rise straight
    // lines: after 0.5 the fade is 0.5 and the height 50. The scale stays at 1 throughout.
    engine::Json note = {{"name", "Note"},
                         {"components", engine::Json::array({Rect(),
                                                             {{"type", "UIImage"}},
                                                             {{"type", "BankNoteIcon"},
                                                              {"fields",
                                                               {{"_scaleAnimationCurve", engine::Json::parse(R"([{"Time":0,"Value":1},{"Time":0.5,"Value":1}])")},
                                                                {"_fadeAnimationCurve", engine::Json::parse(R"([{"Time":0,"Value":1,"OutTangent":-1},{"Time":1,"Value":0,"InTangent":-1}])")},
                                                                {"_positionYAnimationCurve", engine::Json::parse(R"([{"Time":0,"Value":0,"OutTangent":100},{"Time":1,"Value":100,"InTangent":100}])")},
                                                                {"_positionXRandomRange", {-20, 20}}}}}})}};
    // Written with the extension, but the prefab reference below names it without, as
    // "Prefabs/Note".
    dir.Write("Prefabs/Note.json", note.dump());

    engine::Json frameworks = engine::Json::array();
    engine::Json ui = engine::Json::array();
    // Each kind adds its framework entry and its button together, so no entry points to a button
    // that does not exist.
    for (const std::string& kind : kinds) {
      // These numbers are the item types used in the price sheets. NextLevel takes the final 4, as
      // would any name not listed.
      const int value = kind == "AddCharacter"     ? 0
                        : kind == "RareBoxRate"    ? 1
                        : kind == "IncreaseIncome" ? 2
                        : kind == "MergeCharacter" ? 3
                                                   : 4;
      frameworks.push_back({{"_purchasableItemType", value}, {"_purchasableItemPresenter", Ref("UI/" + kind)}});
      ui.push_back(Button(kind));
    }
    // The balance object is label, view and anchor for the bank notes all at once, so its
    // references point back to itself.
    engine::Json balance = Label("Balance");
    balance["components"].push_back({{"type", "MoneyBalanceView"},
                                     {"fields",
                                      {{"_text", Ref("UI/Balance")},
                                       {"_bankNoteIconPrefab", {{"template", "Prefabs/Note"}}},
                                       {"_bankNoteIconRootAnchorObj", Ref("UI/Balance")},
                                       {"_bankNoteIconInitialPosition", {5, 6}},
                                       {"_poolBankNoteIconNum", 1}}}});
    // push_back stores a copy, so the view has to be added to the label before this line.
    ui.push_back(balance);
    engine::Json income = Label("Income");
    income["components"].push_back({{"type", "IncomeView"}, {"fields", {{"_text", Ref("UI/Income")}}}});
    ui.push_back(income);

    // The gain keeper and the manager share the object "Manager", which is why the speed-up
    // reference leads there. The root's own name is not part of any reference path.
    engine::Json scene = {
        {"name", "Economy"},
        {"children",
         engine::Json::array(
             {{{"name", "UI"}, {"components", engine::Json::array({{{"type", "Canvas"}}})}, {"children", ui}},
              {{"name", "Manager"},
               {"components",
                engine::Json::array({{{"type", "GainKeeper"},
                                      {"fields", {{"_chaserDeltaMultiplier", 0.25}, {"_keepDuration", 0.5}}}},
                                     {{"type", "ViderezeVazizizivManager"},
                                      {"fields",
                                       {{"_purchasableItemFrameworks", frameworks},
                                        {"_moneyBalanceView", Ref("UI/Balance")},
                                        {"_incomeView", Ref("UI/Income")},
                                        {"_speedUpGainKeeper", Ref("Manager")}}}}})}}})}};
    dir.Write("Scenes/Economy.json", scene.dump());

    // Has to be done before Build, which creates these components by type name.
    engine::RegisterRenderComponents(world.registry);
    engine::RegisterUIComponents(world.registry);
    RegisterEconomyComponents(world.registry);
  }

  // Builds the scene and prepares the manager over the store's record, as a host does.
  void Build() {
    // The record is loaded before Prepare because the manager is handed a plain pointer to it,
    // while the fixture keeps ownership. The sheet is only read here; the manager receives it in
    // Initialize, so a test can change the record or the sheet in between.
    root = &world.GetScene().Instantiate("Scenes/Economy");
    manager = world.GetScene().FindFirstComponent<ViderezeVazizizivManager>();
    save = EconomySaveData::Load(*world.store);
    manager->Prepare(save.get());
    sheet = world.assets.LoadRecord<PricesSheetScriptableObject>("Config/Prices");
  }
  // Needs Build first, since manager is null until then. Each callback appends its own letter to
  // actions, so the string records which ran and in what order: the first followed by the last
  // reads "AM".
  void Initialize() {
    manager->Initialize(&sheet, [this] { actions += "A"; }, [this] { actions += "R"; },
                        [this] { actions += "I"; }, [this] { actions += "M"; });
  }

  // Descends one name at a time. For "UI/AddCharacter/Price" the slashes at 2 and 15 yield "UI",
  // then "AddCharacter", and the remainder "Price" ends the loop. The path must exist, because
  // each result is used without a check.
  engine::SceneObject& Object(const std::string& path) const {
    engine::Transform* t = &root->GetTransform();
    size_t start = 0;
    while (start <= path.size()) {
      const size_t slash = path.find('/', start);
      t = t->Find(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return t->Object();
  }
  // The object must carry the component, as the pointer is dereferenced directly. The same holds
  // for ButtonOf.
  engine::UIText& Text(const std::string& path) const { return *Object(path).GetComponent<engine::UIText>(); }
  engine::UIButton& ButtonOf(const std::string& kind) const { return *Object("UI/" + kind).GetComponent<engine::UIButton>(); }
  // The live record, available once Build has run. Stored() instead reads the text last written to
  // the store, so comparing the two shows whether a change was saved.
  SaveDataModel& Record() const { return save->SaveDataModel(); }
  std::string Stored() const { return world.store->GetString("SAVE_DATA_KEY"); }

  // With a multiplier of 1 prices rise evenly: RareBoxRate at level 3 costs 20 + 10 * 2 = 40.
  // NextLevel has no entry in the list and takes its price from NextLevelPrice.
  static constexpr const char* kPrices = R"({
    "PurchasableItemPriceSheets": [
      {"PurchasableItemType": 0, "BasePrice": 10, "AddPriceBase": 10, "AddPriceMultiplier": 1, "MaxLevel": 10},
      {"PurchasableItemType": 1, "BasePrice": 20, "AddPriceBase": 10, "AddPriceMultiplier": 1, "MaxLevel": 10},
      {"PurchasableItemType": 2, "BasePrice": 30, "AddPriceBase": 10, "AddPriceMultiplier": 1, "MaxLevel": 10},
      {"PurchasableItemType": 3, "BasePrice": 40, "AddPriceBase": 10, "AddPriceMultiplier": 1, "MaxLevel": 5}
    ],
    "IncomeBaseValue": 10, "IncomeAddValueBase": 5, "IncomeAddValueMultiplier": 1,
    "NextLevelPrice": 100, "IncomeRareMultiplier": 2
  })";

  // Must stay ahead of world, whose constructor takes the folder's path. Members are destroyed in
  // reverse, so the folder also outlives the world.
  testing_support::TempDir dir;
  testing_support::TestWorld world;
  engine::SceneObject* root = nullptr;
  ViderezeVazizizivManager* manager = nullptr;
  std::unique_ptr<EconomySaveData> save;
  PricesSheetScriptableObject sheet;
  std::string actions;
};

}  // namespace economy_test

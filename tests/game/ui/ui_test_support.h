#pragma once
// A world for the interface tests: headless audio with the sound manager, an in-memory
// settings store, the service registry, the currency service, tweens, a screen-sized canvas
// and builders of the widgets as the interface scene lays them out.
#include <memory>
#include <string>

#include "framework/core/dependency_manager.h"
#include "game/economy/currency_manager.h"
#include "game/ui/ui3d_button.h"
#include "platform/prefs/prefs_store.h"
#include "platform/tween/tween_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "tests/kestrel/audio/sound_test_support.h"

namespace uitest {

class UiWorld : public soundtest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        store = platform::PrefsStore::InMemory();
        previousPrefs = platform::SetPrefs(store.get());
        tweens = std::make_unique<platform::TweenSystem>(*world);
        PersistentBehaviourSetup::CreatePersistentInstance<Kestrel::DependencyManager>();
        canvasObject = &world->CreateObject("Canvas");
        canvas = &canvasObject->AddComponent<platform::Canvas>();
    }
    void TearDown() override {
        world->DestroyAllObjects();
        tweens.reset();
        SoundFixture::TearDown();
        platform::SetPrefs(previousPrefs);
        store.reset();
    }

    CurrencyManager& CreateCurrency(int money = 0) {
        store->SetInt("CurrentMoney", money);
        return *PersistentBehaviourSetup::CreatePersistentInstance<CurrencyManager>();
    }
    SoundManager& CreateSoundManager() { return StartManager(2); }

    // A UI object with a rect of `size` under `parent` (the canvas when null).
    SceneObject& UiObject(const std::string& name, SceneObject* parent = nullptr,
                          glm::vec2 size = {100.f, 100.f}) {
        SceneObject& o = world->CreateObject(name, &(parent ? parent : canvasObject)->transform());
        o.AddComponent<platform::RectLayout>().sizeDelta = size;
        return o;
    }
    platform::Label& LabelOn(SceneObject& o, const std::string& text = "") {
        auto& l = o.AddComponent<platform::Label>();
        l.SetText(text);
        return l;
    }

    // A 3D button as the interface lays it out: the button's rect with a body above it
    // (image and shadow), the body's face inside it. Built under an inactive holder, so its
    // onCreated runs with the data set, when `Activate` is called.
    struct ButtonParts {
        SceneObject* holder = nullptr;
        UI3D_Button* button = nullptr;
        platform::Image* body = nullptr;
        platform::Image* face = nullptr;
        platform::Shadow* shadow = nullptr;
        void Activate() const { holder->SetActive(true); }
    };
    ButtonParts MakeButton(const Color& base, SceneObject* parent = nullptr) {
        ButtonParts p;
        p.holder = &UiObject("ButtonHolder", parent, {200.f, 80.f});
        p.holder->SetActive(false);
        SceneObject& b = UiObject("Button", p.holder, {200.f, 80.f});
        p.button = &b.AddComponent<UI3D_Button>();
        SceneObject& body = UiObject("Body", &b);
        auto& bodyRect = *body.GetComponent<platform::RectLayout>();
        bodyRect.anchorMin = {0.f, 0.f};
        bodyRect.anchorMax = {1.f, 1.f};
        bodyRect.sizeDelta = {0.f, 0.f};
        p.body = &body.AddComponent<platform::Image>();
        p.shadow = &body.AddComponent<platform::Shadow>();
        SceneObject& face = UiObject("Face", &body, {180.f, 60.f});
        p.face = &face.AddComponent<platform::Image>();
        UI3D_ButtonData& d = p.button->ButtonData;
        d.baseColor = base;
        d.bodyImage = p.body;
        d.centerImage = p.face;
        d.imageShadow = p.shadow;
        return p;
    }

    std::unique_ptr<platform::PrefsStore> store;
    platform::PrefsStore* previousPrefs = nullptr;
    std::unique_ptr<platform::TweenSystem> tweens;
    SceneObject* canvasObject = nullptr;
    platform::Canvas* canvas = nullptr;
};

}  // namespace uitest

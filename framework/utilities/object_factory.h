#pragma once
// Object pools: a fixed-size cycle of pre-made items for short-lived effects.
//
// BaseFactory<T> owns the item list and the hand-out rule; ObjectFactory<T> fills the list
// with copies of a template component. Next() hands out list positions 0, 1, ..., N-1, 0, ...
// (N = factorySize) whether or not an item is still in use: callers re-initialise the item
// completely each time. Nothing is ever given back. Items that are Objects (components) are
// held as Ref<T>, so a destroyed item reads as empty, never dangles.
//
// Both are plain records stored with the component that holds them: content sets
// "factorySize" and "template"; the list, index and parent are run-time state.
//     pool.Create(&transform());          // in onStarted: makes factorySize copies
//     if (auto* fx = pool.Next().get()) fx->Play();
// Next() neither instantiates nor allocates once Create has run.
#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/core/log.h"

// How a pool holds an item of class T: a weak handle for Objects, the value otherwise.
template <class T>
using FactoryItem = std::conditional_t<std::is_base_of_v<Object, T>, Ref<T>, T>;

template <class T>
class BaseFactory {
public:
    using ThisType = BaseFactory;
    using BaseType = void;
    using GenericArgument = T;
    using Item = FactoryItem<T>;
    using ReflectGenericInstance = ThisType;
    static constexpr std::string_view kReflectName = "BaseFactory";
    static const TypeInfo& ReflectGenericDefinition() { return platform::GenericTypeOf<BaseFactory>(); }
    static const TypeInfo& StaticType() { return TypeOf<BaseFactory>(); }
    static void Reflect(TypeBuilder<BaseFactory>& t) {
        t.abstract();
        t.field("factorySize", &BaseFactory::factorySize);
    }

    BaseFactory() = default;
    explicit BaseFactory(int size) : factorySize(size) {}
    BaseFactory(const BaseFactory&) = default;
    BaseFactory& operator=(const BaseFactory&) = default;
    virtual ~BaseFactory() = default;

    // Items made at creation and length of the hand-out cycle.
    [[nodiscard]] int GetFactorySize() const { return factorySize; }
    // List position of the item handed out last; -1 before the first.
    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    // The items in creation order; null before CreateFactory.
    [[nodiscard]] const std::vector<Item>* items() const { return m_list ? &*m_list : nullptr; }

    // The item Next() handed out last (none before the first).
    [[nodiscard]] virtual Item LastItem() const { return m_lastItem; }

    // Replaces the list with factorySize new items (re-reading the size before each). Items
    // of an earlier list leave the pool but are not destroyed; the cycle position is kept.
    virtual void CreateFactory() {
        if (factorySize < 1)
            platform::LogWarn("BaseFactory: factorySize " + std::to_string(factorySize) +
                              " is less than 1; the pool hands out a single item");
        m_list.emplace();
        for (int i = 0; i < factorySize; ++i) GenerateItem();
    }

    // Makes one item and appends it to the list.
    virtual void GenerateItem() { m_list->push_back(CreateFactoryItem()); }

    // The list exists (CreateFactory ran). Otherwise logs and answers false.
    virtual bool IsFactoryInitialized() const {
        if (m_list) return true;
        Log("T not initialized and still trying to use it!");
        return false;
    }

    // The next item of the cycle; none when the pool was never created. An empty list first
    // gets one item. On a list shorter than the cycle (after Take or Recycle) the missing
    // positions are made again on demand, so the cycle keeps its length.
    virtual Item Next() {
        if (!IsFactoryInitialized()) return Item{};
        if (m_list->empty()) GenerateItem();
        m_currentIndex = (m_currentIndex + 1) % CycleLength();
        while (static_cast<int>(m_list->size()) <= m_currentIndex) GenerateItem();
        m_lastItem = (*m_list)[static_cast<std::size_t>(m_currentIndex)];
        return m_lastItem;
    }

    // Next(), then the item leaves the list (its first occurrence). None and no change when
    // the pool was never created.
    virtual Item Take() {
        if (!IsFactoryInitialized()) return Item{};
        Item item = Next();
        auto it = std::find(m_list->begin(), m_list->end(), item);
        if (it != m_list->end()) m_list->erase(it);
        return item;
    }

    // Appends `item` to the list (no check for duplicates or none). On a pool that was never
    // created it logs like Next() and keeps nothing.
    virtual void Return(Item item) {
        if (!IsFactoryInitialized()) return;
        m_list->push_back(std::move(item));
    }

protected:
    // One new item.
    virtual Item CreateFactoryItem() = 0;

public:
    // Destroys every item, last to first, and empties the list.
    virtual void Recycle() = 0;

protected:
    // factorySize, or 1 when it is not positive (the modulo needs a positive divisor).
    [[nodiscard]] int CycleLength() const { return std::max(factorySize, 1); }

    int factorySize = 4;
    std::optional<std::vector<Item>> m_list;
    int m_currentIndex = -1;
    Item m_lastItem{};
};

// A pool of copies of a template component's SceneObject, created under a parent.
template <class T>
class ObjectFactory : public BaseFactory<T> {
    using Base = BaseFactory<T>;

public:
    using ThisType = ObjectFactory;
    using BaseType = BaseFactory<T>;
    using GenericArgument = T;
    using Item = typename Base::Item;
    using ReflectGenericInstance = ThisType;
    static constexpr std::string_view kReflectName = "ObjectFactory";
    static const TypeInfo& ReflectGenericDefinition() { return platform::GenericTypeOf<ObjectFactory>(); }
    static const TypeInfo& StaticType() { return TypeOf<ObjectFactory>(); }
    static void Reflect(TypeBuilder<ObjectFactory>& t) { t.field("template", &ObjectFactory::template_); }

    ObjectFactory() = default;
    ObjectFactory(T* templateComponent, int size) : Base(size), template_(templateComponent) {}

    // The component whose SceneObject is copied for each item.
    [[nodiscard]] T* GetTemplate() const { return template_.get(); }
    // The parent of the items (set by Create).
    [[nodiscard]] Transform* parentTransform() const { return transform.get(); }

    // Stores the parent, then makes the items (CreateFactory). Without a template it logs an
    // error and leaves the pool as it was.
    void Create(Transform* parent) {
        transform = parent;
        if (!template_) {
            platform::LogErr("ObjectFactory: no template set; the pool makes no items", parent);
            return;
        }
        this->CreateFactory();
    }

    void Recycle() override {
        if (!this->m_list) return;
        for (auto it = this->m_list->rbegin(); it != this->m_list->rend(); ++it)
            if (T* item = it->get()) item->world().Destroy(item);
        this->m_list->clear();
    }

protected:
    // A copy of the template's SceneObject under the parent, keeping the template's world
    // position and rotation; answers the copy's T (none without a template).
    Item CreateFactoryItem() override {
        T* tmpl = template_.get();
        if (!tmpl) return Item{};
        const Transform& pose = tmpl->transform();
        // Into the parent's world; without a parent, the default world.
        World* parentWorld = transform ? transform->sceneObject().world() : nullptr;
        World& world = parentWorld ? *parentWorld : World::GetDefault();
        SceneObject& copy = world.Instantiate(tmpl->sceneObject(), pose.position(), pose.rotation(), transform.get());
        return Item(copy.GetComponent<T>());
    }

private:
    Ref<T> template_;    // stored as "template"
    Ref<Transform> transform;
};

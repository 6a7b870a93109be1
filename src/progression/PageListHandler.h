/*
 * Lays a list of data out as pooled items on a fixed row of pages and passes item clicks on to one
 * callback. Setup rebuilds everything: it returns old items and pages to their pools, places the
 * pages, fills them in data order, and ends with Refresh, which runs each item's own Setup.
 * UpdateDataObjects swaps the list and rebuilds, while Refresh alone redraws the existing items.
 * Callbacks must be assigned before Setup, because that is when they are wired to the items.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/Vec2.h"
#include "shell/ObjectPool.h"

// Spreads a list of data objects over three pages of ITEMS_PER_PAGE items each. Items and pages
// come from pools under the parent; page i sits at (720 * i, 0). Item is a component with
// Index, Initialize(T), Setup(T) and onClicked(T).
//
//   PageListHandler<LevelData*, LevelListItem> handler(levels, &LevelListContainer::Build,
//                                                     &LevelListItem::Build, strip);
//   handler.OnListItemClicked = [](LevelData* level) { ... };
//   handler.Setup();
template <class T, class Item>
class PageListHandler {
public:
    static constexpr int ITEMS_PER_PAGE = 20;
    static constexpr int PAGE_COUNT = 3;
    static constexpr float PAGE_WIDTH = 720.0f;

    std::function<void(int page)> OnSetPage;
    std::function<void(Item&)> OnListItemCreated;
    std::function<void(T)> OnListItemClicked;
    std::vector<T> dataObjects;
    std::vector<engine::Weak<engine::Node>> levelListContainers;
    std::vector<engine::Weak<Item>> levelListItems;
    engine::Weak<engine::Node> parent;
    int currentPage = 0;
    int maxPage = PAGE_COUNT;

    // The parent is held weakly, so Setup does nothing once that node is gone. The pools
    // themselves belong to the handler.
    PageListHandler(std::vector<T> data, ObjectPool::Template containerTemplate,
                    ObjectPool::Template itemTemplate, engine::Node& parentNode)
        : dataObjects(std::move(data)), parent(&parentNode) {
        engine::Node& containers = ObjectPool::CreatePoolContainer(parentNode, "pool list container");
        listContainerPool = std::make_unique<ObjectPool>(std::move(containerTemplate), 4, containers);
        engine::Node& items = ObjectPool::CreatePoolContainer(parentNode, "pool level item");
        listItemPool = std::make_unique<ObjectPool>(std::move(itemTemplate), 80, items);
    }

    void Setup() {
        engine::Node* p = parent.Get();
        if (!p) return;
        // Items go back before the pages they sit on, and the lists are cleared afterwards so they
        // hold no handles to pooled objects.
        listItemPool->ReturnAllObjectsToPool();
        listContainerPool->ReturnAllObjectsToPool();
        levelListContainers.clear();
        levelListItems.clear();
        maxPage = PAGE_COUNT;
        for (int i = 0; i < PAGE_COUNT; ++i) {
            engine::Node& page = listContainerPool->GetObject(*p);
            page.SetAnchoredPosition({PAGE_WIDTH * static_cast<float>(i), 0});
            levelListContainers.emplace_back(&page);
        }
        for (std::size_t i = 0; i < dataObjects.size(); ++i) {
            // Index 19 falls on page 0, 20 on page 1 and 45 on page 2. Index 60 would need page 3,
            // so the loop stops there and later data gets no item.
            const std::size_t pageIndex = i / ITEMS_PER_PAGE;
            if (pageIndex >= levelListContainers.size()) break;
            engine::Node* page = levelListContainers[pageIndex].Get();
            if (!page) continue;
            Item* item = listItemPool->GetObject<Item>(*page);
            if (!item) continue;
            // Keeps the sibling order equal to the data order, in whatever order the pool hands
            // items out.
            item->GetNode().SetAsLastSibling();
            item->Index = static_cast<int>(i);
            if (OnListItemClicked) {
                // The item keeps its own copy, so replacing OnListItemClicked later has no effect
                // on it until the next Setup.
                auto callback = OnListItemClicked;
                item->onClicked = [callback](T data) { callback(data); };
            } else {
                // A pooled item may still carry the handler of an earlier use.
                item->onClicked = {};
            }
            // Index and onClicked are already set here, so Initialize can rely on both.
            item->Initialize(dataObjects[i]);
            if (OnListItemCreated) OnListItemCreated(*item);
            levelListItems.emplace_back(item);
        }
        Refresh();
    }
    void Reset() { Setup(); }
    void Refresh() {
        for (std::size_t i = 0; i < levelListItems.size() && i < dataObjects.size(); ++i)
            if (Item* item = levelListItems[i].Get()) item->Setup(dataObjects[i]);
    }
    void UpdateDataObjects(std::vector<T> list) {
        dataObjects = std::move(list);
        Reset();
    }
    // Records the page and reports it; moving the strip is left to the OnSetPage listener.
    void SetPage(int page) {
        currentPage = page;
        if (OnSetPage) OnSetPage(page);
    }
    // Gives null for an index past the end and for an item that has since been destroyed.
    [[nodiscard]] Item* ItemAt(std::size_t index) const {
        return index < levelListItems.size() ? levelListItems[index].Get() : nullptr;
    }

private:
    std::unique_ptr<ObjectPool> listContainerPool;
    std::unique_ptr<ObjectPool> listItemPool;
};

// The server configuration parser: any bytes read by the quick and the general JSON
// reader (they must agree), then as a cached grid document, then the
// reads a grid view makes of the result (pages, home page, grid button). Nothing here touches the
// network: a cached parse hands nothing to news or the connectivity test, and no image is fetched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzEntries.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridJsonReader.h"
#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"

int corvoFuzzGrid(const std::uint8_t* data, std::size_t size) {
    // A grid of this input's own, shared while it is read, as the app's one grid is.
    const auto g = std::make_shared<Y4AppsGrid>();
    Y4AppsGrid::setSharedAppsGrid(g);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The grid's quick reader must read exactly what the general reader reads, or leave the text to it.
    if (const auto quick = y4grid::readPlainGridDocumentForTests(text)) {
        const auto general = Y4JSONArrayExt::getDictionaryFromJSONStr(text);
        if (!general || *general != *quick)
            std::abort();
    }
    g->updateAppsGridWithJSONStrIsCachedData(text, true);

    const int pages = g->getGroupCount();
    for (int page = 0; page < pages; ++page) {
        const auto items = g->getGridItemsForPage(page);
        if (!items)
            __builtin_trap(); // every page below the count has items
        for (const auto& item : *items) {
            (void)item->getLongAppTitle();
            (void)item->isFreeApp();
            if (item->iconURL())
                (void)Y4AppsGrid::imageCacheFileNameForUrl(*item->iconURL());
        }
    }
    bool disabled = false;
    if (const auto all = g->allGridItems())
        (void)g->getGridButtonUrlIsGridDisabled(*all, &disabled);
    if (const auto name = Y4AppsGrid::imageCacheFileNameForUrl(text))
        if (name->find('/') != std::string::npos || *name == ".." || *name == ".")
            __builtin_trap(); // a cache name never leaves its folder
    Y4AppsGrid::setSharedAppsGrid(nullptr);
    return 0;
}

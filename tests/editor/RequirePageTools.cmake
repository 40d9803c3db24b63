# cmake -DPAGE_DIR=FOLDER -P RequirePageTools.cmake: the configure's check on the page's build tools, alone.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/EditorPage.cmake)
vardek_require_page_tools(${PAGE_DIR})

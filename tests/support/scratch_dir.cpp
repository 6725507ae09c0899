// A test's own folder, made with mkdtemp so that parallel runs never share one.
#include "scratch_dir.h"

#include <stdlib.h>

#include <system_error>

ScratchDir::ScratchDir(const std::string& sTag, bool (*pfnKeep)()) : m_pfnKeep(pfnKeep)
{
    std::error_code ec;
    std::string sTemplate = (std::filesystem::temp_directory_path(ec) / ("bw-" + sTag + "-XXXXXX")).string();
    if (!ec && ::mkdtemp(sTemplate.data()) != nullptr)
        m_path = sTemplate;
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    if (!m_path.empty() && (m_pfnKeep == nullptr || !m_pfnKeep()))
        std::filesystem::remove_all(m_path, ec);
}

#include "installer/product.h"

#include <cstdlib>
#include <new>

namespace installer {

ProductDescription BuiltInProduct() {
  ProductDescription p;
  p.name = "TAVOREN V3.0"_cp;
  p.directory = "T3"_cp;
  p.requiredFreeBytes = 6000000;
  p.files = {
      {"TAVOREN3.001"_cp, "FILE1.EXE"_cp, "TAVOREN Disk 2"_cp, 0.25},
      {"TAVOREN3.002"_cp, "FILE2.EXE"_cp, "TAVOREN Disk 1"_cp, 0.5},
      {"TAVOREN3.003"_cp, "FILE3.EXE"_cp, "TAVOREN Disk 1"_cp, 0.75},
      {"TAVOREN3.004"_cp, "FILE4.EXE"_cp, "TAVOREN Disk 1"_cp, 1.0},
      {"BESTELL.DOC"_cp, "BESTELL.DOC"_cp, "TAVOREN Disk 1"_cp, -1.0},
  };
  for (std::size_t i = 0; i < 4; ++i) p.archives.push_back(p.files[i].destName);
  p.startCommand = "T3"_cp;
  p.copyright = "Copyright (C) 1994 TAVOREN Software GmbH"_cp;
  p.helpSource = "demo_help.txt";
  return p;
}

namespace {
// Made before main, where nothing may throw: without memory for it the product is empty, and
// the start makes it again where running out of memory is reported. Where not even a byte can
// be had, the run time may have had none for its exceptions either: nothing is tried then.
ProductDescription BuiltInOrEmpty() noexcept {
  void* probe = std::malloc(1);
  if (probe == nullptr) return ProductDescription{};
  std::free(probe);
  try {
    return BuiltInProduct();
  } catch (const std::bad_alloc&) {
    return ProductDescription{};
  }
}
}  // namespace

ProductDescription Product = BuiltInOrEmpty();
const std::vector<InstallFile>& InstallFiles = Product.files;

void ResetProduct() {
  Product = BuiltInProduct();
}

devices::Text<12> ChecksumListName() {
  devices::Text<12> name;
  if (!Product.files.empty()) name = Product.files.front().sourceName;
  std::string_view v = name.view();
  name.Cut(v.find('.') == std::string_view::npos ? v.size() : v.find('.'));
  name.Append(".SUM"_cp);
  return name;
}

}  // namespace installer

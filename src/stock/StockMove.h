#pragma once
#include <QtGlobal>

// The stock of a product, moved by whatever moves goods: a sale, a
// stock-in, a return to the vendor, a deleted movement.
namespace stock {

// The stock of the product with this code moves by delta (whole units).
// A code no product has (0 for goods sold without being listed, or a
// product deleted meanwhile) moves nothing. Runs inside the caller's
// transaction when there is one.
void moveStock(qint64 code, double delta);

} // namespace stock

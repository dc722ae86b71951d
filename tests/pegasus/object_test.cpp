/*
 * Checks what instances and properties share and what they refuse. Copies of a handle, even by way
 * of CIMObject, lead to one object, while a clone has its own properties and path.
 */
#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMObject.h>
#include <Pegasus/Common/CIMProperty.h>
#include <Pegasus/Common/Exception.h>

#include <gtest/gtest.h>

using namespace Pegasus;

TEST(CIMInstance, SharesUntilItIsCloned)
{
    CIMProperty speed("Speed", Uint16{1});
    CIMInstance port("Port");
    port.addProperty(speed);
    const CIMInstance handle{CIMObject(port)};
    const CIMInstance clone = port.clone();

    // Both changes come after the copies were made. The value is set through the property that was
    // added, not through the instance, and still shows in the handle.
    speed.setValue(Uint16{2});
    port.setPath(String("port.Id=1"));

    EXPECT_EQ(handle.getProperty(handle.findProperty("SPEED")).getValue().toString(), "2");
    EXPECT_EQ(handle.getPath().toString(), "port.Id=1");
    EXPECT_EQ(clone.getProperty(0).getValue().toString(), "1");
    EXPECT_EQ(clone.getPath().toString(), "Port");
}

TEST(CIMInstance, RefusesMisuse)
{
    CIMInstance port("Port");
    port.addProperty({"Speed", Uint16{1}});
    EXPECT_THROW(port.addProperty({"speed", true}), AlreadyExistsException);
    // A search that fails gives an index that getProperty refuses, so no check is needed in
    // between.
    EXPECT_THROW(port.getProperty(port.findProperty("Missing")), IndexOutOfBoundsException);
    EXPECT_THROW(port.setPath(String("Card")), TypeMismatchException);
    EXPECT_THROW(CIMInstance().getPropertyCount(), UninitializedObjectException);
}

TEST(CIMProperty, KeepsItsType)
{
    // A null value has a type too, and it binds later values.
    CIMProperty speed("Speed", CIMValue(CIMTYPE_UINT16, false));
    EXPECT_THROW(speed.setValue(Uint32{1}), TypeMismatchException);
    EXPECT_THROW(speed.setValue(Array<Uint16>(1, 1)), TypeMismatchException);
    EXPECT_THROW(CIMProperty("Owner", String("C.k=1"), 0, "C"), TypeMismatchException);
    EXPECT_TRUE(CIMProperty("Owner", CIMObjectPath("C.k=1"), 0, "C").clone().getReferenceClassName() == "C");
}

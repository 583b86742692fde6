#pragma once
// The fifty concrete view-element classes, in the visitor's slot order (alphabetical), as one
// list that the visitor, its adapters and the forward declarations expand.

#define ORVANE_VIEW_ELEMENT_KINDS(X) \
    X(Address)                       \
    X(Attachment)                    \
    X(AutoComplete)                  \
    X(CaseOperator)                  \
    X(CaseView)                      \
    X(Checkbox)                      \
    X(CheckboxList)                  \
    X(Currency)                      \
    X(DataReference)                 \
    X(Date)                          \
    X(DateTime)                      \
    X(Decimal)                       \
    X(DeferLoad)                     \
    X(Dropdown)                      \
    X(Email)                         \
    X(FileUtility)                   \
    X(FlowContainer)                 \
    X(Followers)                     \
    X(Group)                         \
    X(Integer)                       \
    X(ListPage)                      \
    X(ListView)                      \
    X(Location)                      \
    X(MobileDetailsPage)             \
    X(MobileListPage)                \
    X(MultiRecordList)               \
    X(Multiselect)                   \
    X(Percentage)                    \
    X(Phone)                         \
    X(RadioButtons)                  \
    X(Reference)                     \
    X(Region)                        \
    X(RichText)                      \
    X(Ripple)                        \
    X(ScalarList)                    \
    X(SemanticLink)                  \
    X(SimpleTableSelect)             \
    X(Stages)                        \
    X(Text)                          \
    X(TextArea)                      \
    X(TextContent)                   \
    X(TextInput)                     \
    X(Time)                          \
    X(Todo)                          \
    X(Unknown)                       \
    X(Url)                           \
    X(UserDataReference)             \
    X(UserReference)                 \
    X(Utility)                       \
    X(View)
